/*
 * Builds small audio files byte by byte and checks what each format reader takes from them: stream
 * parameters, sample counts, durations and tag fields. The helpers write little- and big-endian
 * integers, Ogg pages, a Vorbis stream, a FLAC stream with metadata blocks, Vorbis comments and an
 * APEv2 tag. The tests write these into a temporary folder and open them by path. Each reader is
 * also given files whose counts or lengths claim more than the file holds, and encoder-made
 * fixture files. The last test runs every fuzz corpus file through all readers and TMediaInfo.
 */
#include "../engine/media_helpers.h"
#include "mediainfo/audio_tags.h"
#include "mediainfo/media_info.h"
#include "mediainfo/stream_info.h"
#include "skin/language_manager.h"
#include "test_util.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace zv;

namespace {

// Least significant byte first; each cast keeps only the low 8 bits of its shift.
std::string LE32(uint32_t v) {
  return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
}
std::string LE16(uint16_t v) { return {static_cast<char>(v), static_cast<char>(v >> 8)}; }
// Most significant byte first, three bytes wide, as FLAC block lengths are stored; bits above
// 0xFFFFFF are lost.
std::string BE24(uint32_t v) { return {static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)}; }

// An Ogg page with one packet (fewer than 255 bytes).
std::string OggPage(const std::string& packet, uint64_t granule) {
  // Capture pattern, version and header type (both 0), the 64-bit granule as two little-endian
  // halves, then 12 zero bytes for serial number, sequence number and checksum, one segment and
  // its lacing value. The tests expect these pages to be read with a zero checksum.
  return "OggS" + std::string(2, '\0') + LE32(static_cast<uint32_t>(granule)) +
         LE32(static_cast<uint32_t>(granule >> 32)) + std::string(12, '\0') + std::string(1, '\x01') +
         std::string(1, static_cast<char>(packet.size())) + packet;
}

// Four pages: identification header, comment header, a 100-byte audio page ending at lastGranule,
// then a 10-byte page with granule UINT64_MAX, the Ogg value for a page on which no packet ends.
std::string OggVorbis(int channels, const std::vector<std::string>& comments, uint64_t lastGranule) {
  // Vorbis identification: version 0, the channel count, 44100 Hz, maximum 0, nominal 128000 and
  // minimum 0 bit/s, then two bytes for block sizes and framing.
  std::string id = std::string("\x01vorbis", 7) + std::string(4, '\0') + std::string(1, static_cast<char>(channels)) +
                   LE32(44100) + LE32(0) + LE32(128000) + LE32(0) + std::string(2, '\0');
  // Comment header: a 6-byte vendor string, the comment count, then each comment as length plus
  // text, with no framing bit.
  std::string c = std::string("\x03vorbis", 7) + LE32(6) + "vendor" + LE32(static_cast<uint32_t>(comments.size()));
  for (const std::string& s : comments)
    c += LE32(static_cast<uint32_t>(s.size())) + s;
  return OggPage(id, 0) + OggPage(c, 0) + OggPage(std::string(100, 'a'), lastGranule) +
         OggPage(std::string(10, 'b'), UINT64_MAX);
}

// A FLAC stream header with STREAMINFO, then the given metadata blocks (type, data).
std::string Flac(const std::vector<std::pair<int, std::string>>& blocks) {
  // STREAMINFO is 34 bytes; only offsets 10 to 17 are set and the rest stay zero.
  std::string info(34, '\0');
  // 44100 Hz, 2 channels, 16 bits, 441000 samples.
  info[10] = 0x0A;
  info[11] = static_cast<char>(0xC4);
  info[12] = 0x42;
  info[13] = static_cast<char>(0xF0);
  // The low 32 bits of the total sample count, big-endian: 0x0006BAA8 is 441000.
  std::string samples = {0, 0x06, static_cast<char>(0xBA), static_cast<char>(0xA8)};
  info.replace(14, 4, samples);
  // STREAMINFO carries the last-block flag 0x80 only when no other block follows it.
  std::string out = "fLaC" + std::string(1, blocks.empty() ? '\x80' : '\0') + BE24(34) + info;
  for (size_t i = 0; i < blocks.size(); ++i) {
    // Only the final block gets 0x80 in its type byte, which marks where metadata ends; with two
    // blocks, a second type 4 is written as 0x84.
    char type = static_cast<char>(blocks[i].first | (i + 1 == blocks.size() ? 0x80 : 0));
    out += std::string(1, type) + BE24(static_cast<uint32_t>(blocks[i].second.size())) + blocks[i].second;
  }
  // 44100 filler bytes follow the metadata as the audio part of the file.
  return out + std::string(44100, 'x');
}

// A Vorbis comment body as FLAC stores it: the Ogg comment header without its packet type and
// "vorbis" prefix.
std::string Comments(const std::vector<std::string>& items) {
  std::string c = LE32(6) + "vendor" + LE32(static_cast<uint32_t>(items.size()));
  for (const std::string& s : items)
    c += LE32(static_cast<uint32_t>(s.size())) + s;
  return c;
}

// Each item is value length, flags 0, key, a NUL and the value. The 32-byte footer follows, and
// its size field counts the items plus the footer, since no header is written. Version 2000 marks
// APEv2.
std::string ApeTag(const std::vector<std::pair<std::string, std::string>>& fields) {
  std::string items;
  for (const auto& [name, value] : fields)
    items += LE32(static_cast<uint32_t>(value.size())) + LE32(0) + name + std::string(1, '\0') + value;
  uint32_t size = static_cast<uint32_t>(items.size() + 32);
  return items + "APETAGEX" + LE32(2000) + LE32(size) + LE32(static_cast<uint32_t>(fields.size())) + LE32(0) +
         std::string(8, '\0');
}

} // namespace

TEST(OggTag, IdentificationCommentsAndTheLastGranule) {
  zvtest::TempDir dir;
  vtOggTag ogg(dir.write(
      "a.ogg", OggVorbis(2, {"TITLE=Song", "ARTIST=First", "artist=Second", "GENRE=Rock", "X=ignored"}, 441000)));
  EXPECT_EQ(ogg.Channels, 2);
  EXPECT_EQ(ogg.SampleRate, 44100u);
  // 128000 bit/s nominal is kept in kbit/s.
  EXPECT_EQ(ogg.BitRateNominal, 128);
  EXPECT_EQ(ogg.Samples, 441000u) << "the page with granule -1 after it is passed over";
  // 441000 samples at 44100 Hz last 10 s, that is 10000 ms.
  EXPECT_EQ(ogg.DurationMs(), 10000u);
  EXPECT_EQ(ogg.Title, "Song");
  EXPECT_EQ(ogg.Artist, "Second") << "a later ARTIST replaces an earlier one";
  EXPECT_TRUE(ogg.TagPresent());
  // Three channels: parameters, but the stream does not count as valid and has no tag.
  vtOggTag surround(dir.write("s.ogg", OggVorbis(3, {"TITLE=Song"}, 44100)));
  EXPECT_EQ(surround.Channels, 3);
  EXPECT_FALSE(surround.TagPresent());
  // A comment count and lengths larger than the file end the reading.
  std::string lying = OggVorbis(2, {"TITLE=Song"}, 44100);
  // The comment count sits right after the 6-byte vendor string.
  size_t count = lying.find("vendor") + 6;
  lying.replace(count, 4, LE32(0xFFFFFFFF));
  vtOggTag l(dir.write("l.ogg", lying));
  // The identification header before the broken comments is still read.
  EXPECT_EQ(l.SampleRate, 44100u);
  // An encoder-made fixture file; its duration may drift by 30 ms.
  vtOggTag real(zvtest::Media("mediainfo/tagged.ogg"));
  EXPECT_EQ(real.Title, "Tëst Title");
  EXPECT_EQ(real.Artist, "Tëst Artist");
  EXPECT_NEAR(real.DurationMs(), 3000, 30);
}

TEST(FLACTag, StreamInfoCommentsAndBlocksOfEveryType) {
  zvtest::TempDir dir;
  vtFLACTag f(dir.write("a.flac", Flac({{4, Comments({"ARTIST=First", "ARTIST=Second", "TITLE=Tïtle"})}})));
  ASSERT_TRUE(f.Valid());
  EXPECT_EQ(f.SampleRate, 44100u);
  EXPECT_EQ(f.Channels, 2);
  EXPECT_EQ(f.BitsPerSample, 16);
  EXPECT_EQ(f.Samples, 441000u);
  EXPECT_DOUBLE_EQ(f.Duration(), 10.0);
  // Unlike the Ogg reader, the FLAC reader keeps the first of two equal keys.
  EXPECT_EQ(f.Artist, "First") << "the first ARTIST stays";
  EXPECT_EQ(f.Title, "Tïtle");
  EXPECT_TRUE(f.CommentPresent);
  // A PICTURE block (type 6) is skipped like any other; only type 127 is invalid.
  vtFLACTag pic(dir.write("p.flac", Flac({{6, std::string(300, 'p')}, {4, Comments({"TITLE=After"})}})));
  EXPECT_TRUE(pic.Valid());
  EXPECT_EQ(pic.Title, "After");
  vtFLACTag bad(dir.write("b.flac", Flac({{127, std::string(10, 'z')}})));
  EXPECT_FALSE(bad.Valid());
  EXPECT_EQ(bad.Duration(), 0.0);
  // A comment length past its block ends the comments.
  std::string lying = Comments({"TITLE=Kept"});
  lying += LE32(0x7FFFFFFF) + "ARTIST=x";
  // Offset 10 is the comment count, after 4 length bytes and 6 vendor bytes. Raising it to 2 makes
  // the reader reach the appended comment, whose length is 0x7FFFFFFF.
  lying.replace(10, 4, LE32(2));
  vtFLACTag l(dir.write("l.flac", Flac({{4, lying}})));
  EXPECT_EQ(l.Title, "Kept");
  EXPECT_EQ(l.Artist, "");
  // A block that runs past the end of the file: the length stays, the bit rate is unknown.
  std::string cut = Flac({}).substr(0, 42);
  cut[4] = 0; // STREAMINFO is not the last block
  // 0x86 is the last-block flag with type 6, and the length 0xFFFFFF runs far past the bytes
  // written.
  cut += std::string(1, '\x86') + BE24(0xFFFFFF) + "picture data cut short";
  vtFLACTag past(dir.write("c.flac", cut));
  EXPECT_DOUBLE_EQ(past.Duration(), 10.0);
  EXPECT_EQ(past.BitRate(), 0.0);
  // The same file through TMediaInfo must still give one audio stream, whose rate is 0.
  TCachedFile pastFile(dir.file("c.flac"));
  TMediaInfo pastInfo(pastFile);
  pastInfo.RetreiveInfo();
  ASSERT_EQ(pastInfo.Info().Audio.size(), 1u);
  EXPECT_EQ(pastInfo.Info().Audio[0].BitRate, 0u) << "unknown, never wrapped";
  vtFLACTag real(zvtest::Media("mediainfo/tagged.flac"));
  EXPECT_EQ(real.Title, "Tëst Title");
  EXPECT_NEAR(real.Duration(), 3.0, 0.01);
}

TEST(APETag, FieldsFromTheEndOfTheFileBeforeAnId3v1Tag) {
  zvtest::TempDir dir;
  // A 300-byte title tests the 250-byte limit on values.
  std::string tag = ApeTag({{"Title", std::string(300, 't')}, {"Artist", "Somebody"}});
  // An ID3v1 tag is 128 bytes starting with "TAG"; the APE footer must be found just before it.
  std::string v1 = "TAG" + std::string(125, '\0');
  vtAPETag a(dir.write("a.mpc", std::string(500, 'm') + tag + v1));
  ASSERT_TRUE(a.Present);
  EXPECT_EQ(a.Version, 2000u);
  // Size is the footer's own value: the items plus the 32-byte footer.
  EXPECT_EQ(a.Size, tag.size());
  EXPECT_EQ(a.Field("TITLE"), std::string(250, 't')) << "values are cut to 250 bytes";
  EXPECT_EQ(a.Field("artist"), "Somebody");
  EXPECT_EQ(a.Field("Album"), "");
  // An item claiming more than the tag holds ends the reading.
  std::string lying = ApeTag({{"Title", "ok"}, {"Artist", "x"}});
  // The 8 bytes before a key are its value length and flags; here the value length is set far
  // beyond the tag.
  lying.replace(lying.find("Artist") - 8, 4, LE32(0x7FFFFFF0));
  vtAPETag l(dir.write("l.mpc", std::string(100, 'm') + lying));
  EXPECT_EQ(l.Field("Title"), "ok");
  EXPECT_EQ(l.Fields.size(), 1u);
  // A file with no APETAGEX footer at all.
  EXPECT_FALSE(vtAPETag(dir.write("none.mpc", std::string(100, 'm'))).Present);
}

TEST(MonkeysAudio, OldAndNewHeadersGiveTheirBlocksPerFrame) {
  zvtest::TempDir dir;
  // Version 3920: 73 728 blocks per frame (from 3950 on a frame holds 294 912).
  std::string old = "MAC " + LE16(3920) + LE16(4000) + LE16(0) + LE16(2) + LE32(44100) + LE32(0) + LE32(0) + LE32(11) +
                    LE32(1000) + std::string(4, '\0') + std::string(1000, 'a');
  vtMonkey m(dir.write("old.ape", old));
  ASSERT_TRUE(m.Valid());
  // Every frame but the last is full: (11 - 1) * 73728 + 1000 = 738280.
  EXPECT_EQ(m.TotalSamples, 10 * 73728 + 1000);
  EXPECT_EQ(m.BitsPerSample, 16);
  EXPECT_EQ(m.CompressionName, "Extra High");
  // Version 3920 is shown as 3.92.
  EXPECT_EQ(m.VersionText, "3.92");
  // Version 3990 with a descriptor and a header.
  std::string descriptor = "MAC " + LE16(3990) + LE16(0) + LE32(52) + LE32(24) + std::string(52 - 16, '\0');
  // Compression 2000, flags, blocks per frame, 500 blocks in the last frame, 3 frames, 24 bits, 1
  // channel and 48000 Hz.
  std::string header = LE16(2000) + LE16(0) + LE32(294912) + LE32(500) + LE32(3) + LE16(24) + LE16(1) + LE32(48000);
  // An APE tag at the end is read along with the stream.
  vtMonkey n(dir.write("new.ape", descriptor + header + std::string(2000, 'b') + ApeTag({{"Title", "Monkey"}})));
  ASSERT_TRUE(n.Valid());
  // (3 - 1) * 294912 + 500 = 590324.
  EXPECT_EQ(n.TotalSamples, 2 * 294912 + 500);
  EXPECT_EQ(n.BitsPerSample, 24);
  EXPECT_EQ(n.Channels, 1);
  EXPECT_EQ(n.SampleRate, 48000u);
  EXPECT_EQ(n.CompressionName, "Normal");
  EXPECT_TRUE(n.APE.Present);
  EXPECT_GT(n.CompressionRatio(), 0.0);
  // Three bytes are too short for any header.
  EXPECT_FALSE(vtMonkey(dir.write("no.ape", "MAC")).Valid());
}

TEST(Musepack, StreamVersionSevenHeader) {
  zvtest::TempDir dir;
  // Stream version 7 with 1000 frames. The test expects the following header bytes to give 44100
  // Hz, the Standard profile and channel mode 2.
  std::string h = "MP+" + std::string(1, '\x07') + LE32(1000) + std::string(2, '\0') + std::string(1, '\xA0') +
                  std::string(1, '\x40') + std::string(20, '\0');
  vtMPCTag m(dir.write("a.mpc", h + std::string(100000, 'c')));
  ASSERT_TRUE(m.Valid);
  EXPECT_EQ(m.StreamVersion, 7);
  EXPECT_EQ(m.SampleRate, 44100u);
  EXPECT_EQ(m.Profile, "Standard");
  EXPECT_EQ(m.ChannelMode, 2);
  EXPECT_EQ(m.Frames, 1000u);
  // At 1152 samples per frame, 1000 frames at 44100 Hz last about 26.12 s.
  EXPECT_NEAR(m.Duration(), 1000 * 1152 / 44100.0, 1e-9);
  EXPECT_GT(m.BitRate, 0u);
  // 40 bytes without the MP+ mark.
  EXPECT_FALSE(vtMPCTag(dir.write("b.mpc", std::string(40, 'z'))).Valid);
}

TEST(StreamReaders, AacAc3AndWmaFromTheEncoders) {
  vtAACTag aac(zvtest::Media("mediainfo/tagged.aac"));
  EXPECT_EQ(aac.HeaderType, 2);
  EXPECT_EQ(aac.SampleRate, 44100u);
  EXPECT_EQ(aac.Channels, 2);
  EXPECT_EQ(aac.ProfileName(), "AAC LC");
  EXPECT_NEAR(aac.Duration(), 3.0, 0.1);
  vtAC3 ac3(zvtest::Media("mediainfo/tagged.ac3"));
  ASSERT_TRUE(ac3.Valid);
  EXPECT_EQ(ac3.SampleRate, 44100u);
  EXPECT_EQ(ac3.ChannelLayout, 2);
  EXPECT_NEAR(ac3.Duration, 3.0, 0.1);
  vtWMATag wma(zvtest::Media("mediainfo/tagged.wma"));
  ASSERT_TRUE(wma.Valid);
  EXPECT_EQ(wma.Title, "Tëst Title");
  EXPECT_EQ(wma.Artist, "Tëst Artist");
  EXPECT_EQ(wma.Channels, 2);
  zvtest::TempDir dir;
  // An ADTS frame of length 0 ends the walk.
  std::string zero = std::string("\xFF\xF1\x50\x80\x00\x1F\xFC", 7) + std::string(100, '\0');
  vtAACTag z(dir.write("z.aac", zero));
  EXPECT_EQ(z.Frames, 1u);
  // An ASF object of size 0 ends the walk.
  std::string asf = zvtest::ReadFile(zvtest::Media("mediainfo/tagged.wma"));
  // The ASF header object's fixed part is 30 bytes: a 16-byte GUID, 8-byte size, 4-byte object
  // count and 2 reserved bytes. Its first child's size field is therefore at 30 + 16, and zeroing
  // it must make the file invalid.
  asf.replace(30 + 16, 8, std::string(8, '\0'));
  vtWMATag broken(dir.write("b.wma", asf));
  EXPECT_FALSE(broken.Valid);
}

TEST(StreamReaders, EachFormatFillsTheInformationRecord) {
  // The record's words come from the language manager. It is set globally here and cleared at the
  // end so that nothing keeps pointing at this local.
  TLanguageManager lang;
  lang.LoadFromResource("LangEn");
  SetLanguageManager(&lang);
  struct TCase {
    const char* file;
    const char* format;
    uint16_t tag;
    bool titled;
  };
  for (const TCase& c :
       {TCase{"mediainfo/tagged.ogg", "OGG", 0x674F, true}, TCase{"mediainfo/tagged.flac", "FLAC", 0xF1AC, true},
        TCase{"mediainfo/tagged.aac", "AAC", 0x00FF, false}, TCase{"mediainfo/tagged.ac3", "AC3", 0x2000, false}}) {
    SCOPED_TRACE(c.file);
    TCachedFile file(zvtest::Media(c.file));
    TMediaInfo info(file);
    info.RetreiveInfo();
    EXPECT_EQ(info.Info().FileFormat, c.format);
    ASSERT_EQ(info.Info().Audio.size(), 1u);
    EXPECT_EQ(info.Info().Audio[0].FormatTag, c.tag);
    EXPECT_EQ(info.Info().Audio[0].SampleRate, 44100u);
    // Durations are in 100-ns units: 30,000,000 is 3 s, with 0.1 s slack.
    EXPECT_NEAR(static_cast<double>(info.Info().Duration), 30'000'000.0, 1'000'000.0);
    // Only the Ogg and FLAC fixtures are checked for a title.
    if (c.titled) {
      EXPECT_EQ(info.Info().Title, "Tëst Title");
    }
  }
  SetLanguageManager(nullptr);
}

// Every file the fuzzers keep (seeds and inputs that once broke a reader) goes through every
// reader: under the sanitizer build this replays them on every run.
TEST(StreamReaders, EveryFuzzCorpusFileIsReadSafely) {
  int files = 0;
  for (const char* folder : {"mpeg", "ogg", "flac", "ape", "mpc", "aac", "ac3", "wma", "riff", "mediainfo"}) {
    std::filesystem::path dir = std::filesystem::path(ZV_FUZZ_CORPUS) / folder;
    // directory_iterator throws if a folder is missing, which fails the test.
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      std::string name = entry.path().string();
      SCOPED_TRACE(name);
      // Each reader opens the file on its own. The test only requires that they all finish and
      // that the two values below are not negative.
      vtMPEGAudioTag mpeg(name);
      vtOggTag ogg(name);
      vtFLACTag flac(name);
      vtMonkey ape(name);
      vtMPCTag mpc(name);
      vtAACTag aac(name);
      vtAC3 ac3(name);
      vtWMATag wma(name);
      TCachedFile file(name);
      TMediaInfo info(file);
      info.RetreiveInfo();
      EXPECT_GE(info.Info().Duration, 0);
      EXPECT_GE(ape.TotalSamples, 0);
      ++files;
    }
  }
  // Keeps an empty or misplaced corpus from passing the test on nothing.
  EXPECT_GE(files, 20);
}
