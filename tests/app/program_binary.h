#pragma once

#include <string>

namespace zvtest {
// The program as the build made it, for the tests that start it as a user would.
inline const std::string kBinary = ZV_BINARY;
} // namespace zvtest
