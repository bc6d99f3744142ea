#pragma once

#include <string>

namespace zv {

// The cover picture beside a media file: "Cover.jpg", else "Cover.bmp", in any letter case (the
// first in name order when the folder holds several spellings); empty without one.
std::string CoverFileOf(const std::string& mediaFile);

} // namespace zv
