/*
 * Answers the messages that tools and in-process plug-ins send to the bridge, turning command ids
 * into the host's command codes and state queries into the host's answers. Each bridge joins a
 * process-wide list when built and leaves it when destroyed, and zelvar_bridge_send routes a
 * plug-in's call through that list by the handle the plug-in was given. Libraries load only after
 * their folder and file pass MachineCodeRefusal; StopPlugins quits and unloads them and forgets
 * their names.
 */
#include "platform/winamp_bridge.h"

#include "core/format.h"
#include "core/session_log.h"

#include <algorithm>
#include <cstdio>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace zv {

namespace {
// The bridges alive, so that a handle a plug-in hands back is checked before use.
std::vector<TWinAMP*>& Bridges() {
  static std::vector<TWinAMP*> bridges;
  return bridges;
}

// Returns the code to post for a command id, or 0 for an id it does not know; `second` gets a
// further code to post afterwards, else 0. Several ids share one code.
int CodeOfCommand(uintptr_t command, int& second) {
  second = 0;
  switch (command) {
  case 40001: return 453;
  case 40012: return 450;
  case 40019: return 204;
  case 40022: return 263;
  case 40023: return 260;
  case 40029: return 50;
  case 40040: return 201;
  case 40041: return 452;
  case 40044: return 251;
  case 40045: return 101;
  case 40046: return 105;
  case 40047: second = 156; return 105; // pause, then back to the start
  case 40048: return 250;
  case 40058: return 401;
  case 40059: return 402;
  case 40060:
  case 40148: return 152;
  case 40061:
  case 40144: return 153;
  case 40184: return 252;
  case 40195: return 154;
  case 40197: return 155;
  default: return 0;
  }
}
} // namespace

TWinAMP::TWinAMP(TWinAMPHost host, std::string exeDir, bool emulate)
    : host_(std::move(host)), exeDir_(std::move(exeDir)), name_(emulate ? "Winamp v1.x" : "WA2ZV") {
  Bridges().push_back(this);
}

TWinAMP::~TWinAMP() {
  StopPlugins();
  std::erase(Bridges(), this);
}

intptr_t TWinAMP::Message(unsigned message, uintptr_t first, intptr_t second) {
  if (message == ZV_BRIDGE_COMMAND) {
    int then = 0;
    if (const int code = CodeOfCommand(first, then); code != 0) {
      if (host_.post) {
        host_.post(code);
        if (then)
          host_.post(then);
      }
    } else {
      Log(Format("Message to WinAMP Bridge: WM_COMMAND,%d,%d", static_cast<int64_t>(first),
                 static_cast<int64_t>(second)));
    }
    return 0;
  }
  if (message == ZV_BRIDGE_USER) {
    const bool playing = host_.playing && host_.playing();
    // The kind of query travels in `second`; `first` is only logged.
    switch (second) {
    case 0: return 0x2000;
    case 102:
      if (host_.post)
        host_.post(101);
      return 0;
    case 104: return playing ? 1 : 0;
    case 125: return host_.currentIndex ? host_.currentIndex() : 0;
    case 211:
    case 212:
      if (!playing)
        return 0;
      // Kept by the bridge until the next message.
      text_ = second == 211 ? (host_.currentFile ? host_.currentFile() : "")
                            : (host_.currentTitle ? host_.currentTitle() : "");
      return reinterpret_cast<intptr_t>(text_.c_str());
    default:
      Log(Format("Message to WinAMP Bridge: WM_USER,%d,%d", static_cast<int64_t>(first), static_cast<int64_t>(second)));
      return 0;
    }
  }
  return 0;
}

std::string MachineCodeRefusal(const struct stat& st, uid_t user, bool folder) {
  if (folder ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode))
    return folder ? "not a folder" : "not a regular file";
  // Files owned by root are accepted as well as the user's own.
  if (st.st_uid != user && st.st_uid != 0)
    return Format("owned by user %d", static_cast<int64_t>(st.st_uid));
  // Any group or other write bit refuses; a mode of 0664 gives "writable by others (mode 0664)".
  if (st.st_mode & (S_IWGRP | S_IWOTH)) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    return std::string("writable by others (mode ") + mode + ")";
  }
  return {};
}

void TWinAMP::StartPlugins() {
  LoadFolder((std::filesystem::path(exeDir_) / "WinAMP").string());
  if (!userFolder_.empty())
    LoadFolder(userFolder_);
}

void TWinAMP::LoadFolder(const std::string& folderName) {
  std::error_code ec;
  const std::filesystem::path folder(folderName);
  struct stat st {};
  // A missing folder is skipped without a log entry; stat follows a symbolic link, so the link's
  // target is what gets checked.
  if (::stat(folder.c_str(), &st) != 0)
    return;
  if (const std::string why = MachineCodeRefusal(st, ::getuid(), true); !why.empty()) {
    Log("!WinAMP: no plug-in is loaded from " + folder.string() + ": " + why);
    return;
  }
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    if (entry.path().extension() == ".so")
      files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  for (const auto& file : files) {
    const std::string name = file.filename().string();
    // Matched by file name alone, so a plug-in in the user's folder with the same name as one from
    // the program folder is skipped.
    if (std::any_of(loaded_.begin(), loaded_.end(), [&name](const std::string& n) { return n == name; }))
      continue;
    // Looked at without waiting on a pipe or a device.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    // The checks use the status of the opened file itself and reuse `st`.
    std::string why = fd < 0 ? "cannot be opened" : ::fstat(fd, &st) != 0 ? "cannot be read" : "";
    if (why.empty())
      why = MachineCodeRefusal(st, ::getuid(), false);
    if (fd >= 0)
      ::close(fd);
    if (!why.empty()) {
      Log("!WinAMP: plug-in " + file.filename().string() + " refused: " + why);
      continue;
    }
    // RTLD_NOW resolves every symbol at load time, so a library with an unresolved symbol fails
    // here.
    void* library = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
      continue;
    auto entry = reinterpret_cast<zv_get_general_plugin>(::dlsym(library, ZV_GPP_ENTRY));
    zv_general_plugin* record = entry ? entry() : nullptr;
    // A library without the entry point, or whose record has another version, is unloaded without
    // a log entry.
    if (!record || record->version != ZV_GPP_VERSION) {
      ::dlclose(library);
      continue;
    }
    record->library = library;
    record->parent = Handle();
    plugins_.push_back({library, record});
    loaded_.push_back(name);
    Log("WinAMP: plug-in " + file.filename().string());
    // init runs only after the plug-in is registered, so it can already send messages.
    if (record->init)
      record->init();
  }
}

void TWinAMP::StopPlugins() {
  // Every quit runs, newest plug-in first, before any library is unloaded.
  for (size_t i = plugins_.size(); i-- > 0;) {
    Log(Format("Quit WinAMP GenPlug No %d", static_cast<int>(i)));
    if (plugins_[i].record->quit)
      plugins_[i].record->quit();
  }
  for (size_t i = plugins_.size(); i-- > 0;)
    ::dlclose(plugins_[i].library);
  plugins_.clear();
  // Clearing the names lets a later StartPlugins load the same files again.
  loaded_.clear();
}

std::vector<std::string> TWinAMP::PluginNames() const {
  std::vector<std::string> names;
  for (const TPlugin& p : plugins_)
    names.push_back(p.record->description ? p.record->description : "");
  return names;
}

void TWinAMP::ConfigurePlugin(int index) {
  if (index >= 0 && index < static_cast<int>(plugins_.size()) && plugins_[static_cast<size_t>(index)].record->config)
    plugins_[static_cast<size_t>(index)].record->config();
}

} // namespace zv

// A handle that belongs to no living bridge gets 0 and is never dereferenced.
extern "C" intptr_t zelvar_bridge_send(void* parent, unsigned message, uintptr_t first, intptr_t second) {
  for (zv::TWinAMP* b : zv::Bridges())
    if (b->Handle() == parent)
      return b->Message(message, first, second);
  return 0;
}
