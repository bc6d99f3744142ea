#pragma once

// The code page of a text file that is not UTF-8, guessed from its bytes, and the text in UTF-8.
#include <optional>
#include <string>
#include <string_view>

namespace zv {

// The encoding's name as iconv knows it ("WINDOWS-1251", "KOI8-R", "SHIFT_JIS"...), empty when the
// bytes say nothing. ISO-8859-2, which the detector confuses with it on short texts, is taken for
// windows-1250, the one subtitle files use.
std::string GuessEncoding(std::string_view bytes);
// The bytes converted from that encoding; none when it cannot be guessed or converted.
std::optional<std::string> GuessedToUtf8(std::string_view bytes);

} // namespace zv
