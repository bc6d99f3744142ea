/*
 * Finds the program's folders on Linux. ExePath reads the /proc/self/exe link. ExeDir takes
 * ZELVAR_HOME or the executable's folder. DataDir looks for a "Report" folder to choose between
 * the program folder and an installed share/zelvar.
 */
#include "core/app_paths.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace zv {

std::string ExePath() {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  // An empty result leaves ExeDir with an empty folder, which it turns into "/".
  return ec ? std::string() : p.string();
}

std::string ExeDir() {
  std::string dir;
  if (const char* home = std::getenv("ZELVAR_HOME"); home && *home) {
    std::error_code ec;
    dir = std::filesystem::absolute(home, ec).lexically_normal().string();
    // The variable's value is used unchanged when it cannot be made absolute.
    if (ec)
      dir = home;
  } else {
    dir = std::filesystem::path(ExePath()).parent_path().string();
  }
  if (dir.empty() || dir.back() != '/')
    dir += '/';
  return dir;
}

std::string DataDir() {
  namespace fs = std::filesystem;
  const std::string exeDir = ExeDir();
  if (const char* home = std::getenv("ZELVAR_HOME"); home && *home)
    return exeDir;
  std::error_code ec;
  if (fs::is_directory(exeDir + "Report", ec))
    return exeDir;
  // The program in bin/, the player it starts in lib/zelvar/.
  const fs::path folder = fs::path(ExePath()).parent_path();
  // From bin/ one level up reaches the prefix; from lib/zelvar/ it takes two.
  for (const char* up : {"../share/zelvar", "../../share/zelvar"}) {
    const fs::path installed = (folder / up).lexically_normal();
    if (fs::is_directory(installed / "Report", ec))
      return installed.string() + "/";
  }
  return exeDir;
}

} // namespace zv
