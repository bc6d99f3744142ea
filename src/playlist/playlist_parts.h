#pragma once

// What the playlist's files share among themselves.
#include <string>

namespace zv {

// The name as an absolute, normal path (the name itself when the working folder is gone).
std::string AbsolutePath(const std::string& name);

} // namespace zv
