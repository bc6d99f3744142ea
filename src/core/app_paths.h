#pragma once

#include <string>

namespace zv {

// Full path of the running executable.
std::string ExePath();
// The program folder, with a trailing "/": the folder of the executable, or the value of the
// environment variable ZELVAR_HOME when it is set and not empty (tests, portable use).
std::string ExeDir();
// The folder of the program's own read-only data (report templates, help, skins, languages, icon
// sets, the demo clip), with a trailing "/": the program folder when it holds them (the build
// tree, a portable copy, ZELVAR_HOME), else "share/zelvar/" of the prefix the executable is installed
// in (bin/ or lib/zelvar/). The user's own files never go there.
std::string DataDir();

} // namespace zv
