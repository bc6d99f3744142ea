/*
 * Checks the readers of MP3 tags, MPEG audio frames, VBR headers and WAV headers against files
 * built byte by byte in a temporary folder and against encoded test media. The helpers build
 * big-endian and syncsafe integers, ID3v2 tags of versions 2 to 4, and runs of identical layer III
 * frames. Each test writes the bytes, builds the reader type on the path, then checks its fields.
 * Tags come before frames in the built files, so the audio tests also check that the frame search
 * starts after the tag.
 */
#include "../engine/media_helpers.h"
#include "mediainfo/mpeg_audio.h"
#include "mediainfo/riff_info.h"
#include "test_util.h"

#include <gtest/gtest.h>

using namespace zv;

namespace {

// Four bytes, most significant first, e.g. 6 becomes 00 00 00 06; used for version 3 frame sizes
// and Xing fields.
std::string BE32(uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}
// Seven bits per byte with the top bit clear, e.g. 200 becomes 00 00 01 48, so no size byte can
// look like an FF sync byte.
std::string Syncsafe(uint32_t v) {
  return {static_cast<char>((v >> 21) & 0x7F), static_cast<char>((v >> 14) & 0x7F), static_cast<char>((v >> 7) & 0x7F),
          static_cast<char>(v & 0x7F)};
}

// An ID3v2 tag of the version with the frames (identifier, raw data), padded to `padding` bytes.
std::string Id3v2(int version, const std::vector<std::pair<std::string, std::string>>& frames, size_t padding = 64,
                  bool skipSecond = false) {
  std::string body;
  for (size_t i = 0; i < frames.size(); ++i) {
    const auto& [id, data] = frames[i];
    // Version 2 frames have a three-character identifier and a three-byte size, and no flag bytes.
    if (version == 2) {
      uint32_t n = static_cast<uint32_t>(data.size());
      body += id + std::string{static_cast<char>(n >> 16), static_cast<char>(n >> 8), static_cast<char>(n)} + data;
    } else {
      // Versions 3 and 4 add two flag bytes; skipSecond sets bit 7 of the second flag byte on the
      // second frame, which the reader is expected to skip.
      std::string flags(2, '\0');
      if (skipSecond && i == 1)
        flags[1] = static_cast<char>(0x80);
      // A 201-byte frame has size 00 00 01 49 in version 4 (syncsafe) but 00 00 00 C9 in version
      // 3.
      body += id +
              (version == 4 ? Syncsafe(static_cast<uint32_t>(data.size())) : BE32(static_cast<uint32_t>(data.size()))) +
              flags + data;
    }
  }
  body += std::string(padding, '\0');
  // Header: "ID3", major version, revision 0, flags 0, then the syncsafe size of everything after
  // these 10 bytes.
  return "ID3" + std::string{static_cast<char>(version), 0, 0} + Syncsafe(static_cast<uint32_t>(body.size())) + body;
}

// `count` MPEG-1 layer III frames of 128 kbit/s at 44100 Hz (417 bytes each, no padding).
std::string Frames(int count, uint8_t mode = 0x44) {
  // Bytes FF FB are the sync bits, MPEG 1, layer III and no CRC; 0x90 is bit-rate index 9 (128
  // kbit/s), rate index 0 (44100 Hz) and no padding, so a frame is 144 * 128000 / 44100 = 417
  // bytes.
  std::string frame(417, '\0');
  frame[0] = static_cast<char>(0xFF);
  frame[1] = static_cast<char>(0xFB);
  frame[2] = static_cast<char>(0x90);
  // The top two bits of the mode byte give the channel mode: 0x44 is joint stereo, 0xC4 is mono.
  frame[3] = static_cast<char>(mode);
  std::string all;
  for (int i = 0; i < count; ++i)
    all += frame;
  return all;
}

} // namespace

TEST(ID3v2, TextEncodingsOfEveryVersionDecodeToUtf8) {
  zvtest::TempDir dir;
  // Version 3, UTF-16 with FF FE; artist in Latin-1.
  std::string utf16le = std::string("\x01\xFF\xFE", 3) + std::string("C\0a\0f\0\xE9\0\0\0", 10);
  // Encoding byte 0 is Latin-1, so 0xC4 must become the two UTF-8 bytes of Ä; the UTF-16 title
  // ends with a 00 00 terminator that must not appear in the result.
  vtID3v2Tag v3(dir.write("v3.mp3", Id3v2(3, {{"TIT2", utf16le}, {"TPE1", std::string("\0Band \xC4", 7)}})));
  EXPECT_EQ(v3.Title, "Café");
  EXPECT_EQ(v3.Artist, "Band Ä");
  // UTF-16 with FE FF (big-endian) and encoding 2 (UTF-16BE without a mark).
  std::string utf16be = std::string("\x01\xFE\xFF", 3) + std::string("\0N\0\xF1\0o", 6);
  // Encoding 2 has no mark: 04 1F and 04 30 are П and а.
  std::string enc2 = std::string("\x02", 1) + std::string("\x04\x1F\x04\x30", 4);
  vtID3v2Tag be(dir.write("be.mp3", Id3v2(3, {{"TIT2", utf16be}, {"TPE1", enc2}})));
  EXPECT_EQ(be.Title, "Nño");
  EXPECT_EQ(be.Artist, "Па");
  // Version 4 with UTF-8 and a frame larger than 127 bytes (its size is syncsafe).
  std::string longTitle(200, 'x');
  // Encoding 3 is UTF-8; the 201-byte title needs a syncsafe size, and reading it as plain would
  // land inside the title and miss TALB.
  vtID3v2Tag v4(dir.write("v4.mp3", Id3v2(4, {{"TPE1", "\x03Ärtist"},
                                              {"TIT2", "\x03" + longTitle},
                                              {"TALB", "\x03"
                                                       "Album"}})));
  EXPECT_EQ(v4.Artist, "Ärtist");
  EXPECT_EQ(v4.Title, longTitle);
  EXPECT_EQ(v4.Frames[2], "Album") << "the frame after the long one is found";
  // Version 2: three-character identifiers.
  vtID3v2Tag v2(dir.write("v2.mp3", Id3v2(2, {{"TT2", std::string("\0Old", 4)}, {"TP1", std::string("\0Timer", 6)}})));
  EXPECT_EQ(v2.Title, "Old");
  EXPECT_EQ(v2.Artist, "Timer");
}

TEST(ID3v2, UnsynchronisationAndExtendedHeadersAreUndone) {
  zvtest::TempDir dir;
  // UTF-16 with its byte-order mark FF FE: unsynchronisation turns it into FF 00 FE.
  std::string title = std::string("\x01\xFF\xFE", 3) + std::string("T\0\xEF\0t\0l\0e\0", 10);
  std::string artist = std::string("\x01\xFF\xFE", 3) + std::string("B\0a\0n\0d\0", 8);
  // Inserts a 00 after every FF, which the reader must drop again.
  auto unsync = [](const std::string& b) {
    std::string out;
    for (char c : b) {
      out += c;
      if (c == '\xFF')
        out += '\0';
    }
    return out;
  };
  // Rebuilds a tag: strips the 10-byte header, puts the extended header first, optionally
  // unsynchronises the rest, then writes a new header with the flags (0x80 unsynchronised, 0x40
  // extended header) and the new size.
  auto tag = [&](int version, int flags, const std::string& ext, bool unsyncWhole) {
    std::string whole = Id3v2(version, {{"TIT2", title}, {"TPE1", artist}});
    std::string body = ext + whole.substr(10);
    if (unsyncWhole)
      body = unsync(body);
    return "ID3" + std::string{static_cast<char>(version), 0, static_cast<char>(flags)} +
           Syncsafe(static_cast<uint32_t>(body.size())) + body;
  };
  // The version 3 size counts the 6 bytes after it: two flag bytes and a four-byte padding size.
  std::string ext3 = BE32(6) + std::string(6, '\0');         // size without itself, flags, padding size
  // The version 4 size counts itself: 4 size bytes, the count of flag bytes (1) and that one flag
  // byte make 6.
  std::string ext4 = Syncsafe(6) + std::string("\x01\0", 2); // size with itself, one flag byte
  // Version 4 marks unsynchronisation per frame, with a data length indicator before the data.
  std::string frame4 = unsync(title);
  // Second flag byte 0x03 sets both unsynchronisation (0x02) and the data length indicator (0x01);
  // the frame size includes the 4-byte indicator, which holds the title's length before
  // unsynchronisation.
  std::string v4 = "TIT2" + Syncsafe(static_cast<uint32_t>(frame4.size() + 4)) + std::string("\0\x03", 2) +
                   Syncsafe(static_cast<uint32_t>(title.size())) + frame4 + "TPE1" +
                   Syncsafe(static_cast<uint32_t>(artist.size())) + std::string(2, '\0') + artist +
                   std::string(32, '\0');
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"v3 extended header", tag(3, 0x40, ext3, false)},
      {"v3 unsynchronised", tag(3, 0x80, "", true)},
      {"v3 both", tag(3, 0xC0, ext3, true)},
      {"v4 extended header", tag(4, 0x40, ext4, false)},
      {"v4 frame unsynchronised", "ID3\x04" + std::string(2, '\0') + Syncsafe(static_cast<uint32_t>(v4.size())) + v4},
  };
  for (const Case& c : cases) {
    // Frames follow each tag, so Size must be exactly 10 plus the declared size and not reach into
    // the audio.
    vtID3v2Tag t(dir.write("t.mp3", c.bytes + Frames(3)));
    EXPECT_EQ(t.Size, c.bytes.size()) << c.name;
    EXPECT_EQ(t.Title, "Tïtle") << c.name;
    EXPECT_EQ(t.Artist, "Band") << c.name;
  }
  // Each 00 after an FF is dropped: FF (00) FF (00) 00 FF leaves FF FF 00 FF.
  EXPECT_EQ(vtID3v2Tag::Resynchronised(reinterpret_cast<const uint8_t*>("\xFF\0\xFF\0\0\xFF"), 6),
            (std::vector<uint8_t>{0xFF, 0xFF, 0x00, 0xFF}));
}

TEST(ID3v2, SizeFlagsPaddingAndBrokenTags) {
  zvtest::TempDir dir;
  std::string tag = Id3v2(3, {{"TIT2", std::string("\0Kept", 5)}, {"TPE1", std::string("\0Skipped", 8)}}, 64, true);
  vtID3v2Tag t(dir.write("t.mp3", tag + Frames(3)));
  EXPECT_EQ(t.Size, tag.size());
  EXPECT_EQ(t.Title, "Kept");
  EXPECT_EQ(t.Artist, "") << "a frame whose second flag byte has bit 7 set is skipped";
  // A tag claiming more than the file holds has size 0.
  std::string cut = tag.substr(0, 30);
  vtID3v2Tag c(dir.write("cut.mp3", cut));
  EXPECT_EQ(c.Size, 0u);
  EXPECT_FALSE(c.Present());
  // A frame size of zero and a huge one end the walk without hanging.
  std::string zero = std::string("ID3\x03\0\0", 6) + Syncsafe(40) + "TIT2" + BE32(0) + std::string(2, '\0') + "TPE1" +
                     BE32(0xFFFFFFF0u) + std::string(2, '\0') + std::string(20, '\0');
  // Declared size 40 covers TIT2 of size 0 (10 bytes), TPE1 with a huge size (10 bytes) and 20
  // zeros; the tag is 10 + 40 = 50 bytes, yet neither frame gives a title or artist.
  vtID3v2Tag z(dir.write("zero.mp3", zero));
  EXPECT_EQ(z.Size, 50u);
  EXPECT_FALSE(z.Present());
  // Version 5 has a size and no frames read.
  std::string v5 = Id3v2(3, {{"TIT2", std::string("\0X", 2)}});
  // Only the major version byte changes, so the size field stays valid.
  v5[3] = 5;
  vtID3v2Tag five(dir.write("v5.mp3", v5));
  EXPECT_GT(five.Size, 0u);
  EXPECT_FALSE(five.Present());
  vtID3v2Tag none(dir.write("none.mp3", Frames(2)));
  EXPECT_EQ(none.Size, 0u);
  vtID3v2Tag missing(dir.file("nothing.mp3"));
  EXPECT_EQ(missing.Size, 0u);
}

TEST(ID3v1, TitleAndArtistFromTheLast128Bytes) {
  zvtest::TempDir dir;
  // "TAG", a 30-byte title padded with spaces, a 30-byte artist padded with zeros, then 65 more
  // bytes make the 128; the padding is trimmed and Latin-1 0xE9 becomes é.
  std::string v1 = "TAG" + std::string("Song \xE9") + std::string(24, ' ') + std::string("Singer") +
                   std::string(24, '\0') + std::string(128 - 63, '\0');
  vtID3v1Tag t(dir.write("t.mp3", Frames(2) + v1));
  EXPECT_EQ(t.Title, "Song é");
  EXPECT_EQ(t.Artist, "Singer");
  // A blank block is no tag; a file shorter than a tag has none.
  vtID3v1Tag blank(dir.write("b.mp3", Frames(2) + "TAG" + std::string(125, ' ')));
  EXPECT_FALSE(blank.Present());
  vtID3v1Tag tiny(dir.write("tiny.mp3", "TAG"));
  EXPECT_FALSE(tiny.Present());
}

TEST(MPEGAudio, TheFirstFrameAfterTheTagGivesRateLengthAndMode) {
  zvtest::TempDir dir;
  // Header 10 plus the TIT2 frame 12 (4 id, 4 size, 2 flags, 2 data) plus padding 4074 make 4096.
  std::string tag = Id3v2(3, {{"TIT2", std::string("\0T", 2)}}, 4096 - 22);
  ASSERT_EQ(tag.size(), 4096u);
  // A false sync (a valid header whose successor does not match) before the real frames.
  std::string noise = std::string("\xFF\xFB\x90\x44", 4) + std::string(10, '\x11');
  std::string file = tag + noise + Frames(100, 0xC4); // mono
  vtMPEGAudioTag m(dir.write("m.mp3", file));
  ASSERT_TRUE(m.Valid());
  EXPECT_EQ(m.ID3v2.Size, 4096u) << "searched from the end of the tag";
  // Position 14 is counted from the end of the 4096-byte tag.
  EXPECT_EQ(m.Frame.Position, noise.size()) << "the false sync is skipped";
  EXPECT_EQ(m.Version, "MPEG 1");
  EXPECT_EQ(m.Layer, "Layer III");
  EXPECT_EQ(m.Mode, "Mono");
  EXPECT_EQ(m.Frame.ModeID, 3);
  EXPECT_EQ(m.BitRate, 128);
  EXPECT_EQ(m.SampleRate, 44100);
  EXPECT_EQ(m.Frame.Size, 417);
  // 100 frames of 417 bytes are 41700 bytes; 41700 * 8 / 128000 = 2.606 s, given in milliseconds.
  EXPECT_EQ(m.Frames, 100u);
  // 41 700 bytes at 128 kbit/s.
  EXPECT_EQ(m.Duration, 2606u);
}

TEST(MPEGAudio, FreeFormatStreamsAndNoiseAreNotRecognised) {
  zvtest::TempDir dir;
  std::string frame = Frames(1);
  // With index 0 no frame size can be computed, so no frame chain is found.
  frame[2] = 0x00; // bit-rate index 0: free format
  std::string freeFormat;
  for (int i = 0; i < 10; ++i)
    freeFormat += frame;
  vtMPEGAudioTag f(dir.write("free.mp3", freeFormat));
  EXPECT_FALSE(f.Valid());
  EXPECT_EQ(f.Version, "MPEG ?");
  EXPECT_EQ(f.Mode, "Unknown");
  EXPECT_EQ(f.Duration, 0u);
  // A header at the window's very end never reads past it.
  std::string edge(3456, '\0');
  edge += "\xFF\xFB";
  vtMPEGAudioTag e(dir.write("edge.mp3", edge));
  EXPECT_FALSE(e.Valid());
  vtMPEGAudioTag missing(dir.file("none.mp3"));
  EXPECT_FALSE(missing.Valid());
}

TEST(MPEGAudio, XingAndVbriHeadersGiveFramesAndTheAverageRate) {
  zvtest::TempDir dir;
  // Mono MPEG 1: the VBR header sits 21 bytes into the frame.
  std::string frames = Frames(20, 0xC4);
  // Flags 0x0F mark the frames, bytes, table and quality fields as present; 1000 frames and 300000
  // bytes follow.
  std::string xing = "Xing" + BE32(0x0F) + BE32(1000) + BE32(1000 * 300);
  // In an MPEG 1 mono frame the 17 bytes of side information follow the 4-byte header, so the VBR
  // header starts at 21.
  frames.replace(4 + 17, xing.size(), xing);
  vtMPEGAudioTag x(dir.write("x.mp3", frames));
  ASSERT_TRUE(x.Valid());
  EXPECT_TRUE(x.VBR.Present);
  EXPECT_EQ(x.VBR.Kind, "Xing");
  EXPECT_EQ(x.Frames, 1000u);
  // 1000 frames of 1152 samples last 26.122 s; 300000 * 8 / 26.122 s is about 91.9 kbit/s, rounded
  // to 92.
  EXPECT_EQ(x.BitRate, 92) << "300 bytes a frame at 44100 Hz";
  EXPECT_EQ(x.Duration, 26122u) << "1000 frames of 1152 samples";
  // After "VBRI" come a two-byte version, a two-byte delay and a two-byte quality (00 50), then
  // the byte count and the frame count.
  std::string vbri = "VBRI" + std::string(5, '\0') + std::string(1, '\x50') + BE32(500 * 400) + BE32(500);
  std::string frames2 = Frames(20, 0xC4);
  frames2.replace(21, vbri.size(), vbri);
  vtMPEGAudioTag v(dir.write("v.mp3", frames2));
  EXPECT_EQ(v.VBR.Kind, "VBRI");
  EXPECT_EQ(v.Frames, 500u);
  EXPECT_EQ(v.VBR.Quality, 0x50);
}

TEST(MPEGAudio, EncodedFilesReadLikeTheirEncoderWroteThem) {
  vtMPEGAudioTag cbr(zvtest::Media("cbr.mp3"));
  ASSERT_TRUE(cbr.Valid());
  EXPECT_EQ(cbr.BitRate, 128);
  EXPECT_EQ(cbr.SampleRate, 44100);
  EXPECT_NEAR(cbr.Duration, 3018, 60);
  vtMPEGAudioTag vbr(zvtest::Media("mediainfo/vbr_mono.mp3"));
  ASSERT_TRUE(vbr.Valid());
  EXPECT_TRUE(vbr.VBR.Present);
  EXPECT_EQ(vbr.Mode, "Mono");
  // The frames also hold the encoder's delay and padding: a little more than the 3.018 s put in.
  EXPECT_NEAR(vbr.Duration, 3060, 60);
  vtMPEGAudioTag gst(zvtest::Media("mediainfo/tags_v24.mp3"));
  EXPECT_EQ(gst.ID3v2.Title, "Café Ñandú");
  EXPECT_EQ(gst.ID3v2.Artist, "Ünïcode Band");
  EXPECT_EQ(gst.ID3v1.Artist, "Ünïcode Band");
  EXPECT_NEAR(gst.Duration, 3018, 60);
  vtMPEGAudioTag ff(zvtest::Media("mediainfo/tags_v23.mp3"));
  EXPECT_EQ(ff.ID3v2.Title, "Ffmpeg Tïtle");
  EXPECT_EQ(ff.ID3v2.Artist, "Ff Artist");
  EXPECT_NEAR(ff.Duration, 3000, 60);
}

TEST(WAV, HeaderFieldsAndDataAfterOtherChunks) {
  vtWAV plain(zvtest::Media("pcm.wav"));
  ASSERT_TRUE(plain.Valid);
  EXPECT_EQ(plain.FormatTag, 1);
  EXPECT_EQ(plain.Channels, 2);
  EXPECT_EQ(plain.SampleRate, 44100u);
  EXPECT_EQ(plain.BitsPerSample, 16);
  // 130 * 1024 samples at 44100 Hz.
  EXPECT_NEAR(plain.Duration(), 130 * 1024 / 44100.0, 0.01);
  vtWAV listed(zvtest::Media("mediainfo/list_before_data.wav"));
  ASSERT_TRUE(listed.Valid);
  EXPECT_NEAR(listed.Duration(), 2.0, 0.01) << "the data chunk is found past the LIST chunk";
  zvtest::TempDir dir;
  // Block align 0 and a format chunk of 18 bytes.
  std::string h = "RIFF" + std::string("\x40\0\0\0", 4) + "WAVEfmt " + std::string("\x12\0\0\0", 4) +
                  std::string("\x01\0\x01\0\x44\xAC\0\0\x88\x58\x01\0\0\0\x10\0\0\0", 18) + "data" +
                  std::string("\x10\0\0\0", 4) + std::string(16, '\0');
  zvtest::WriteFile(dir.file("odd.wav"), h);
  vtWAV odd(dir.file("odd.wav"));
  ASSERT_TRUE(odd.Valid);
  EXPECT_EQ(odd.SampleCount, 0u) << "no division by a block align of 0";
  // 12 bytes of RIFF header, 8 + 18 of format chunk and the 8-byte data chunk header make 46.
  EXPECT_EQ(odd.HeaderSize, 46u);
  EXPECT_FALSE(vtWAV(zvtest::Media("xing.mp3")).Valid);
}
