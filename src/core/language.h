#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace zv {

// The program's texts by key, as the language table in use gives them; "{key}" while none is set.
std::string Lang(std::string_view key);

// Where Lang reads: the language table start-up makes (an empty function for none).
void SetLanguageLookup(std::function<std::string(std::string_view)> lookup);

} // namespace zv
