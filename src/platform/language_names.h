#pragma once

#include <string>

namespace zv {

// The English name of a language given by its ISO 639 code ("de" → "German", "fre" → "French");
// the code itself when no language has it, "?" for no code.
std::string LanguageName(const std::string& code);
// A film's track as menus and titles name it: its number from 1, its language and its own title
// ("2. German - Commentary"); the number alone when it has neither.
std::string TrackCaption(int index, const std::string& language, const std::string& title);

} // namespace zv
