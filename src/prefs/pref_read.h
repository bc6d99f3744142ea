#pragma once

#include "core/prefs_access.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace zv {

// Reading a preference: the stored value of a key by its dotted path ("Seek.KeyJump"), or, when
// the store holds none for it (an empty value, a key a damaged or older document lacks, no store
// at all), the value of the program's default document. Each key's default lives only there.
std::string PrefText(IPrefs* prefs, std::string_view key);
// "1", "yes" or "on" (in any letter case) is true.
bool PrefBool(IPrefs* prefs, std::string_view key);
// The text as a whole number; a text that is none reads as the default's number (0 without one).
int32_t PrefInt(IPrefs* prefs, std::string_view key);

// A key's value in the default document; empty when the document has no such key.
std::string PrefDefault(std::string_view key);

} // namespace zv
