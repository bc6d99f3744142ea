// The chapter list of MP4 files: from the boxes a muxer writes, from damaged lists, and from a
// film the test media hold.
#include "mediainfo/mp4_chapters.h"
#include "test_util.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace zv;

namespace {

std::string BigEndian(uint64_t v, int bytes) {
  std::string s;
  for (int i = bytes - 1; i >= 0; --i)
    s += static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}
std::string Box(const char* type, const std::string& payload) {
  return BigEndian(payload.size() + 8, 4) + type + payload;
}
std::string Entry(int64_t start, const std::string& title) {
  return BigEndian(static_cast<uint64_t>(start), 8) + static_cast<char>(title.size()) + title;
}

} // namespace

TEST(Mp4Chapters, ListsOfEitherVersionAndDamagedOnes) {
  const std::string two = Entry(15'000'000, "Middle") + Entry(0, "Start");
  const struct {
    std::string payload;
    std::vector<eng::TChapter> chapters;
  } kCases[] = {
      {std::string("\x01\0\0\0\0\0\0\0\x02", 9) + two, {{0, "Start"}, {15'000'000, "Middle"}}},
      {std::string("\0\0\0\0\x02", 5) + two, {{0, "Start"}, {15'000'000, "Middle"}}},
      {std::string("\0\0\0\0\x03", 5) + two, {{0, "Start"}, {15'000'000, "Middle"}}},             // a count too large
      {std::string("\0\0\0\0\x02", 5) + two.substr(0, two.size() - 2), {{15'000'000, "Middle"}}}, // cut title
      {std::string("\0\0\0\0\x01", 5) + Entry(-1, ""), {{INT64_MAX, ""}}},
      {std::string("\x01\0\0", 3), {}},
      {"", {}},
  };
  for (const auto& c : kCases)
    EXPECT_EQ(ParseChapterList(c.payload), c.chapters) << c.payload.size();
}

TEST(Mp4Chapters, FoundInsideTheMovieBoxOfAFile) {
  zvtest::TempDir dir;
  const std::string list = Box("chpl", std::string("\0\0\0\0\x01", 5) + Entry(20'000'000, "Two"));
  const std::string moov = Box("moov", Box("mvhd", std::string(100, '\0')) + Box("udta", Box("meta", "") + list));
  const std::string good = dir.write("good.mp4", Box("ftyp", "isom") + Box("mdat", std::string(1000, 'x')) + moov);
  EXPECT_EQ(ReadMp4Chapters(good), (std::vector<eng::TChapter>{{20'000'000, "Two"}}));
  // A box that claims more than the file holds ends the walk; so does a folder or a missing file.
  const std::string bad = dir.write("bad.mp4", Box("ftyp", "isom") + BigEndian(1u << 30, 4) + "mdat" + moov);
  EXPECT_TRUE(ReadMp4Chapters(bad).empty());
  EXPECT_TRUE(ReadMp4Chapters(dir.str()).empty());
  EXPECT_TRUE(ReadMp4Chapters(dir.file("none.mp4")).empty());
  // A muxer's film: its chapter list, and with the list taken out ("chpl" renamed "free"), the
  // chapter track the film refers to.
  const std::vector<eng::TChapter> three = {{0, "Opening"}, {15'000'000, "The middle part"}, {30'000'000, "Ending"}};
  const std::string film = std::string(std::getenv("ZV_TEST_MEDIA")) + "/chapters.mp4";
  EXPECT_EQ(ReadMp4Chapters(film), three);
  std::string bytes = zvtest::ReadFile(film);
  const size_t chpl = bytes.find("chpl");
  ASSERT_NE(chpl, std::string::npos);
  bytes.replace(chpl, 4, "free");
  EXPECT_EQ(ReadMp4Chapters(dir.write("track.mp4", bytes)), three);
  // The track's tables cut short: what they still describe, nothing read outside them.
  const size_t stsz = bytes.rfind("stsz");
  ASSERT_NE(stsz, std::string::npos);
  bytes.replace(stsz + 12, 4, BigEndian(1000000, 4)); // claims a million samples
  const std::vector<eng::TChapter> claimed = ReadMp4Chapters(dir.write("claims.mp4", bytes));
  EXPECT_LE(claimed.size(), 3u);
}
