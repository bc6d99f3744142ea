#pragma once

#include "core/eng_types.h"

#include <string>
#include <string_view>
#include <vector>

namespace zv {

// The chapter list an MP4 or QuickTime file keeps in moov/udta/chpl (written by common muxers and
// taggers): each chapter's start (100 ns) and title, in the order they begin. None when the file
// has no such list or cannot be read; only regular files are read.
std::vector<eng::TChapter> ReadMp4Chapters(const std::string& path);
// The list from the payload of a chpl box (after its size and type).
std::vector<eng::TChapter> ParseChapterList(std::string_view payload);

} // namespace zv
