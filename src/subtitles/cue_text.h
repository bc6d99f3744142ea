#pragma once

#include <string>
#include <string_view>

namespace zv {

// The text of a film's own subtitle as the on-screen display shows a subtitle file's: lines joined
// by CR LF without a trailing break; from mark-up, the bold, italic and underline tags kept (in
// lower case), every other tag dropped and the character entities decoded. An ampersand that starts
// no entity stays as it is, as demuxers pass them.
std::string CueText(std::string_view text, bool markup);

} // namespace zv
