/*
 * Decides where the preference document and the other store files live, and which file is read
 * first. FolderIsWritable probes a folder by creating and removing a temporary file, keeping each
 * answer for the run under a mutex. ProgramFolderTakesUserFiles, PrimaryPrefsPath and StoreFolder
 * build on it to choose between the program folder and the user's Zelvar folder. LoadPrefsDocument
 * reads the primary file, or the one shipped beside the program, or builds defaults. With
 * App.IsMultiUser on, it may then replace the root with the user's copy, and with the all-users
 * copy when the user's App.UserPrefs is 0.
 */
#include "prefs/store_folder.h"

#include "core/app_paths.h"
#include "core/system_helper.h"
#include "core/text_util.h"
#include "prefs/prefs_setup.h"
#include "prefs/xml_prefs.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <unistd.h>

namespace zv {

namespace {
bool ProbeFolder(const std::string& dir);
}

std::string UserZelvarDir() {
  std::string base = TSystemHelper::UserAppDataDir();
  // An empty base stays empty rather than becoming the relative "Zelvar/", and callers test for
  // empty to keep the program folder.
  return base.empty() ? std::string() : base + "Zelvar/";
}

std::string CommonZelvarDir() { return TSystemHelper::CommonAppDataDir() + "Zelvar/"; }

bool FolderIsWritable(const std::string& dir) {
  // Creating a file is the only reliable test: permissions say nothing for root, and read-only
  // mounts or special file systems refuse what the mode bits allow. The answer is kept for the
  // run, since creating and removing a file can take milliseconds.
  static std::mutex lock;
  // Keyed by the exact string, so "dir" and "dir/" are probed separately.
  static std::map<std::string, bool> known;
  std::lock_guard<std::mutex> guard(lock);
  auto it = known.find(dir);
  if (it != known.end())
    return it->second;
  bool ok = ProbeFolder(dir);
  known[dir] = ok;
  return ok;
}

namespace {
bool ProbeFolder(const std::string& dir) {
  // mkstemp replaces the six X with a unique suffix and creates the file exclusively, so no
  // existing file is touched; the separator is added only when the folder lacks one.
  std::string probe = dir + (dir.ends_with('/') ? "" : "/") + ".zelvar-probe-XXXXXX";
  int fd = ::mkstemp(probe.data());
  if (fd < 0)
    return false;
  ::close(fd);
  ::unlink(probe.c_str());
  return true;
}
} // namespace

std::string StoreFileToRead(const std::string& path) {
  std::error_code ec;
  // Any entry at the path counts as present, even a dangling link or one whose status cannot be
  // read, so the user's own file is not shadowed by the shipped one.
  if (std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::not_found)
    return path;
  std::string shipped = ExeDir() + std::filesystem::path(path).filename().string();
  if (shipped != path && std::filesystem::exists(shipped, ec))
    return shipped;
  return path;
}

const std::vector<std::string>& StoreFileNames() {
  static const std::vector<std::string> kNames = {"ZV.xml", "ZV.zvp", "ms.xml", "mc.xml"};
  return kNames;
}

bool ProgramFolderTakesUserFiles() {
  const std::string exeDir = ExeDir();
  return DataDir() == exeDir && FolderIsWritable(exeDir);
}

std::string PrimaryPrefsPath() {
  std::string dir = ExeDir();
  if (!ProgramFolderTakesUserFiles()) {
    std::string user = UserZelvarDir();
    if (!user.empty())
      dir = user;
  }
  return dir + "ZV.xml";
}

std::string UserPrefsPath() { return UserZelvarDir() + "ZV.xml"; }

std::string CommonPrefsPath() { return CommonZelvarDir() + "ZV.xml"; }

void LoadPrefsDocument(TXMLTree& document) {
  std::error_code ec;
  std::string primary = StoreFileToRead(PrimaryPrefsPath());
  // A missing file, one that fails to read, or one with no root element all lead to the built-in
  // defaults below.
  bool loaded = std::filesystem::exists(primary, ec) && document.LoadFromFile(primary) && document.Root();
  if (!loaded)
    InitPrefs(document, DefaultPrefsEnvironment());
  TXMLPrefs p(document.Root());
  if (p.GetBool("App.IsMultiUser")) {
    TXMLTree user;
    if (std::filesystem::exists(UserPrefsPath(), ec) && user.LoadFromFile(UserPrefsPath()) && user.Root()) {
      // The user's copy replaces the whole root without merging, and its own App.UserPrefs decides
      // whether the all-users copy replaces it in turn; without a readable user copy, the primary
      // document stays.
      document.SetRoot(user.TakeRoot());
      TXMLPrefs up(document.Root());
      if (StrToIntDef(up.GetString("App.UserPrefs"), 0) == 0) {
        TXMLTree common;
        if (std::filesystem::exists(CommonPrefsPath(), ec) && common.LoadFromFile(CommonPrefsPath()) && common.Root())
          document.SetRoot(common.TakeRoot());
      }
    }
  }
}

std::string StoreFolder(IPrefs& prefs) {
  if (prefs.GetBool("App.IsMultiUser")) {
    // Here App.UserPrefs comes from the given prefs, whereas LoadPrefsDocument reads it from the
    // user's copy.
    if (prefs.GetInt("App.UserPrefs") != 0)
      return UserZelvarDir();
    return CommonZelvarDir();
  }
  std::string exeDir = ExeDir();
  // The same choice PrimaryPrefsPath makes, giving the folder without the file name.
  if (!ProgramFolderTakesUserFiles()) {
    std::string user = UserZelvarDir();
    if (!user.empty())
      return user;
  }
  return exeDir;
}

} // namespace zv
