#include "mediainfo/mp4_chapters.h"

#include "core/text_codec.h"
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

// The `index`-th child (from 0) of that type between `from` and `to`, walking the boxes' headers.
bool FindBox(TCachedFile& file, int64_t from, int64_t to, const char* type, TBox& found, int index = 0) {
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
    if (std::equal(type, type + 4, reinterpret_cast<const char*>(head + 4)) && index-- == 0) {
      found = {at + header, at + static_cast<int64_t>(size)};
      return true;
    }
    at += static_cast<int64_t>(size);
  }
  return false;
}

// A box along a path of types ("mdia/minf/stbl/stts") below `box`.
bool FindPath(TCachedFile& file, TBox box, std::string_view path, TBox& found) {
  while (!path.empty()) {
    const std::string type(path.substr(0, 4));
    if (type.size() != 4 || !FindBox(file, box.payload, box.end, type.c_str(), box))
      return false;
    path.remove_prefix(std::min<size_t>(path.size(), 5));
  }
  found = box;
  return true;
}

// A small box's payload in memory; empty when it is larger than `limit`.
std::string Payload(TCachedFile& file, TBox box, int64_t limit) {
  const int64_t size = box.end - box.payload;
  if (size <= 0 || size > limit)
    return {};
  std::string bytes(static_cast<size_t>(size), '\0');
  return file.Read(bytes.data(), size, box.payload) == size ? bytes : std::string();
}

uint64_t Field(const std::string& bytes, size_t at, int size) {
  return at + static_cast<size_t>(size) <= bytes.size()
             ? BigEndian(reinterpret_cast<const uint8_t*>(bytes.data()) + at, size)
             : 0;
}

constexpr size_t kMaxChapters = 1000;
constexpr int64_t kMaxTable = 1 << 20;

// The chapter track a film refers to (tref/chap), as QuickTime and many muxers write it: each
// sample one chapter, its text a 16-bit length and the title, its start the durations before it.
std::vector<eng::TChapter> ReadChapterTrack(TCachedFile& file, TBox moov) {
  // The track the others name as their chapters, and each track's number.
  uint32_t chapterId = 0;
  std::vector<std::pair<uint32_t, TBox>> tracks;
  TBox trak;
  for (int i = 0; tracks.size() < 64 && FindBox(file, moov.payload, moov.end, "trak", trak, i); ++i) {
    TBox box;
    const std::string tkhd = FindBox(file, trak.payload, trak.end, "tkhd", box) ? Payload(file, box, 4096) : "";
    tracks.emplace_back(static_cast<uint32_t>(Field(tkhd, tkhd.empty() || tkhd[0] == 0 ? 12 : 20, 4)), trak);
    if (chapterId == 0 && FindPath(file, trak, "tref/chap", box))
      chapterId = static_cast<uint32_t>(Field(Payload(file, box, 4096), 0, 4));
  }
  const auto chapterTrack =
      std::find_if(tracks.begin(), tracks.end(), [&](const auto& t) { return chapterId != 0 && t.first == chapterId; });
  if (chapterTrack == tracks.end())
    return {};
  const TBox track = chapterTrack->second;
  TBox box;
  const std::string mdhd = FindPath(file, track, "mdia/mdhd", box) ? Payload(file, box, 4096) : "";
  const uint64_t timescale = Field(mdhd, mdhd.empty() || mdhd[0] == 0 ? 12 : 20, 4);
  const auto table = [&](const char* path) {
    return FindPath(file, track, std::string("mdia/minf/stbl/") + path, box) ? Payload(file, box, kMaxTable)
                                                                             : std::string();
  };
  const std::string stts = table("stts"), stsz = table("stsz"), stsc = table("stsc");
  std::string offsets = table("stco");
  const bool wide = offsets.empty();
  if (wide)
    offsets = table("co64");
  if (timescale == 0 || stts.empty() || stsz.empty() || stsc.empty() || offsets.empty())
    return {};
  // Every sample's start, size and place.
  const size_t samples = std::min<size_t>(Field(stsz, 8, 4), kMaxChapters);
  const uint32_t fixedSize = static_cast<uint32_t>(Field(stsz, 4, 4));
  std::vector<int64_t> starts;
  uint64_t time = 0;
  // Entries as many as a table says it has and holds, whichever is fewer.
  const auto entries = [](const std::string& bytes, size_t size) {
    return std::min<size_t>(Field(bytes, 4, 4), bytes.size() >= 8 ? (bytes.size() - 8) / size : 0);
  };
  for (size_t e = 0, n = entries(stts, 8); e < n && starts.size() < samples; ++e) {
    const uint64_t count = Field(stts, 8 + e * 8, 4), delta = Field(stts, 12 + e * 8, 4);
    for (uint64_t k = 0; k < count && starts.size() < samples; ++k, time += delta)
      starts.push_back(static_cast<int64_t>(
          std::min<uint64_t>(std::min<uint64_t>(time, UINT64_MAX / 10'000'000) * 10'000'000 / timescale, INT64_MAX)));
  }
  std::vector<eng::TChapter> chapters;
  const size_t chunks = entries(offsets, wide ? 8 : 4), runs = entries(stsc, 12);
  size_t sample = 0, run = 0;
  for (size_t chunk = 0; chunk < chunks && sample < starts.size(); ++chunk) {
    // The run of chunks this one is in (runs in the order of their first chunk, from 1): how many
    // samples each of its chunks holds.
    while (run + 1 < runs && Field(stsc, 8 + (run + 1) * 12, 4) <= chunk + 1)
      ++run;
    const uint64_t perChunk = Field(stsc, 8 + run * 12, 4) <= chunk + 1 ? Field(stsc, 12 + run * 12, 4) : 0;
    int64_t at = static_cast<int64_t>(wide ? Field(offsets, 8 + chunk * 8, 8) : Field(offsets, 8 + chunk * 4, 4));
    for (uint64_t k = 0; k < perChunk && sample < starts.size(); ++k, ++sample) {
      const uint64_t size = fixedSize ? fixedSize : Field(stsz, 12 + sample * 4, 4);
      uint8_t head[2] = {0, 0};
      std::string title;
      if (size >= 2 && file.Read(head, 2, at) == 2) {
        const size_t length = std::min<size_t>({static_cast<size_t>(BigEndian(head, 2)), size - 2, 1024});
        title.resize(length);
        if (file.Read(title.data(), static_cast<int64_t>(length), at + 2) != static_cast<int64_t>(length))
          title.clear();
        if (title.size() >= 2 && static_cast<uint8_t>(title[0]) == 0xFE && static_cast<uint8_t>(title[1]) == 0xFF)
          title = Utf16ToUtf8(reinterpret_cast<const uint8_t*>(title.data()) + 2, title.size() - 2, true);
      }
      chapters.push_back({starts[sample], BoundText(title, 255)});
      at += static_cast<int64_t>(std::min<uint64_t>(size, INT32_MAX));
    }
  }
  std::stable_sort(chapters.begin(), chapters.end(),
                   [](const eng::TChapter& a, const eng::TChapter& b) { return a.start < b.start; });
  return chapters;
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
  TBox moov, chpl;
  if (size <= 0 || !FindBox(file, 0, size, "moov", moov))
    return {};
  // The chapter list first, else the chapter track.
  if (FindPath(file, moov, "udta/chpl", chpl))
    if (std::vector<eng::TChapter> list = ParseChapterList(Payload(file, chpl, kMaxListBox)); !list.empty())
      return list;
  return ReadChapterTrack(file, moov);
}

} // namespace zv
