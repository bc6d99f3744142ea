#include "mediainfo/mp4_chapters.h"

#include "core/text_util.h"
#include "filters/cached_file.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>

namespace zv {

namespace {

constexpr int kMaxBoxesPerLevel = 4096;
constexpr int64_t kMaxListBox = 1 << 20; // a chapter list larger than this is no chapter list

uint64_t BigEndian(const uint8_t* p, int bytes) {
  uint64_t v = 0;
  for (int i = 0; i < bytes; ++i)
    v = v << 8 | p[i];
  return v;
}

// One box's place: where its payload starts and ends.
struct TBox {
  int64_t payload = 0, end = 0;
};

// The first child of that type between `from` and `to`, walking the boxes' headers.
bool FindBox(TCachedFile& file, int64_t from, int64_t to, const char* type, TBox& found) {
  int64_t at = from;
  for (int n = 0; n < kMaxBoxesPerLevel && at + 8 <= to; ++n) {
    uint8_t head[16];
    if (file.Read(head, 8, at) != 8)
      return false;
    uint64_t size = BigEndian(head, 4);
    int64_t header = 8;
    if (size == 1) { // a 64-bit size follows the type
      if (file.Read(head + 8, 8, at + 8) != 8)
        return false;
      size = BigEndian(head + 8, 8);
      header = 16;
    } else if (size == 0) { // to the end of the enclosing box
      size = static_cast<uint64_t>(to - at);
    }
    if (size < static_cast<uint64_t>(header) || size > static_cast<uint64_t>(to - at))
      return false; // a box that does not fit: the walk ends here
    if (std::equal(type, type + 4, reinterpret_cast<const char*>(head + 4))) {
      found = {at + header, at + static_cast<int64_t>(size)};
      return true;
    }
    at += static_cast<int64_t>(size);
  }
  return false;
}

} // namespace

std::vector<eng::TChapter> ParseChapterList(std::string_view payload) {
  std::vector<eng::TChapter> chapters;
  const auto* p = reinterpret_cast<const uint8_t*>(payload.data());
  const size_t size = payload.size();
  if (size < 5)
    return chapters;
  // Version and flags; version 1 has four more bytes before the count.
  size_t at = p[0] >= 1 ? 8 : 4;
  if (at >= size)
    return chapters;
  const int count = p[at++];
  for (int i = 0; i < count && at + 9 <= size; ++i) {
    eng::TChapter c;
    c.start = static_cast<int64_t>(std::min<uint64_t>(BigEndian(p + at, 8), INT64_MAX));
    const size_t length = p[at + 8];
    at += 9;
    if (at + length > size)
      break;
    c.title = BoundText(std::string_view(payload.data() + at, length), 255);
    at += length;
    chapters.push_back(std::move(c));
  }
  std::stable_sort(chapters.begin(), chapters.end(),
                   [](const eng::TChapter& a, const eng::TChapter& b) { return a.start < b.start; });
  return chapters;
}

std::vector<eng::TChapter> ReadMp4Chapters(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec))
    return {};
  TCachedFile file(path);
  const int64_t size = file.FileSize();
  TBox moov, udta, chpl;
  if (size <= 0 || !FindBox(file, 0, size, "moov", moov) || !FindBox(file, moov.payload, moov.end, "udta", udta) ||
      !FindBox(file, udta.payload, udta.end, "chpl", chpl) || chpl.end - chpl.payload > kMaxListBox)
    return {};
  std::string payload(static_cast<size_t>(chpl.end - chpl.payload), '\0');
  if (file.Read(payload.data(), static_cast<int64_t>(payload.size()), chpl.payload) !=
      static_cast<int64_t>(payload.size()))
    return {};
  return ParseChapterList(payload);
}

} // namespace zv
