/*
 * Builds a description of a media file: text helpers for sizes, durations, aspect ratios and
 * four-character codes, and TMediaInfo, which fills a TFileInfo and renders it into reports and
 * templates. RetreiveInfo resets info_, takes the size and a default artist and title from the
 * file name, sniffs the format from the first bytes of the cached file, then hands off to one Fill
 * reader per format. The network-stream callback, the injected detector and the ASF header reader
 * serve as fallbacks. After filling, implausible audio headers are zeroed and flagged, and the
 * file duration becomes the longest stream's. The report and template methods read only info_, so
 * they need RetreiveInfo to have run first.
 */
#include "mediainfo/media_info.h"

#include "core/byte_order.h"
#include "core/format.h"
#include "core/session_log.h"
#include "core/system_helper.h"
#include "core/text_util.h"
#include "filters/avi_parser.h"
#include "mediainfo/codec_names.h"
#include "mediainfo/mpeg_audio.h"
#include "mediainfo/riff_info.h"
#include "mediainfo/stream_info.h"
#include "skin/language_manager.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>

namespace zv {
namespace fs = std::filesystem;

namespace {

std::string L(std::string_view key) { return Lang(key); }

// Durations are kept in 100-nanosecond units and rounded to the nearest one, so 1.5 s gives
// 15000000.
int64_t SecondsTo100ns(double s) { return static_cast<int64_t>(std::llround(s * 10'000'000.0)); }

// Whitespace-only text counts as blank, so a name such as "  - Song" has no usable artist.
bool Blank(std::string_view s) { return Trim(s).empty(); }

// A number inside a buffer that may be too short for it: 0 then.
uint32_t LE32At(const std::vector<uint8_t>& v, size_t at) { return at + 4 <= v.size() ? LE32(v.data() + at) : 0; }

// A reader's bit rate as kbit/s; anything but a positive number of sensible size is unknown (0).
uint32_t KBits(double kbps) { return kbps > 0 && kbps < 1e7 ? static_cast<uint32_t>(std::lround(kbps)) : 0; }

// Same guard as LE32At for two bytes: 0 when the buffer ends before at + 2.
uint16_t LE16At(const std::vector<uint8_t>& v, size_t at) { return at + 2 <= v.size() ? LE16(v.data() + at) : 0; }

// Replaces each placeholder of `values` found in `templ`, in one pass from left to right, so a
// value that holds a placeholder's text stays as it is. Names compare without regard to case.
std::string ReplaceOnce(const std::string& templ,
                        const std::vector<std::pair<std::string, std::function<std::string()>>>& values) {
  // Values are produced lazily, only when their placeholder is found, so side effects such as the
  // report totals happen once per occurrence in the template and not at all for absent
  // placeholders.
  std::string out;
  size_t i = 0;
  while (i < templ.size()) {
    bool replaced = false;
    // Entries are tried in list order at each position and the first whose text matches wins.
    for (const auto& [name, value] : values) {
      // The length test keeps the substring inside templ near its end, so a partial placeholder at
      // the tail is copied as plain text.
      if (templ.size() - i >= name.size() && SameText(std::string_view(templ).substr(i, name.size()), name)) {
        out += value();
        i += name.size();
        replaced = true;
        break;
      }
    }
    // With no match, one character is copied and the scan moves on by one, so unknown braces or
    // percent signs pass through unchanged.
    if (!replaced)
      out += templ[i++];
  }
  return out;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Texts

std::string SizeText(int64_t bytes, const std::string& decimalSeparator) {
  // Two decimals, then the point is swapped for the caller's separator: 1536 bytes give "1.50 KB",
  // or "1,50 KB" when the separator is ",".
  auto twoPlaces = [&](double v, const char* unit) {
    return ReplaceAll(Format("%.2f ", v), ".", decimalSeparator) + unit;
  };
  // Integer division picks the largest unit that holds at least one whole unit: 1048576 bytes give
  // "1.00 MB", while 1023 bytes fall through to the byte count.
  if (bytes / (int64_t(1) << 30) > 0)
    return twoPlaces(static_cast<double>(bytes) / (1 << 30), "GB");
  if (bytes / (int64_t(1) << 20) > 0)
    return twoPlaces(static_cast<double>(bytes) / (1 << 20), "MB");
  if (bytes / 1024 > 0)
    return twoPlaces(static_cast<double>(bytes) / 1024, "KB");
  return Format("%d Byte(s)", bytes);
}

std::string FileInfoMessage(const TFileInfoMessage& m) {
  // A stream title, when set, wins over the template and the file name alike.
  if (!m.streamTitle.empty())
    return m.streamTitle;
  std::string name = fs::path(m.fileName).filename().string();
  // Without media info only the bare file name is shown, with no template expansion.
  if (!m.info)
    return name;
  // OSD tags are expanded first, then the clock, file name and, when both position and duration
  // are given, the playing position and the time remaining.
  std::string text = m.info->ReplaceOSDTags(m.templ);
  text = ReplaceAll(text, "{TIME}", Format("%.2d:%.2d", m.hour, m.minute), true);
  text = ReplaceAll(text, "{FILENAME}", name, true);
  if (m.position && m.duration) {
    text = ReplaceAll(text, "{POSITION}", FormatTime("{H}:{M}:{S}", *m.position), true);
    // Remaining time is duration minus position, both passed to FormatTime in the same units.
    text = ReplaceAll(text, "{REMAINS}", FormatTime("{H}:{M}:{S}", *m.duration - *m.position), true);
  }
  return text;
}

std::string DurationText(int64_t duration) {
  // Seconds are truncated to whole ones. For 37230000000 (3723 s) the result is "1 Hour 2 Min 3
  // Sec" in the localized words. Hours appear only from one hour up, and minutes only from one
  // minute up.
  double s = static_cast<double>(duration) / 10'000'000.0;
  int64_t t = static_cast<int64_t>(s);
  std::string out;
  if (s >= 3600)
    out += Format("%d ", t / 3600) + L("Info.Hour") + " ";
  if (s >= 60)
    out += Format("%d ", (t / 60) % 60) + L("Info.Min") + " ";
  out += Format("%d " + L("Info.Sec"), t % 60);
  return out;
}

std::string DurationClock(int64_t duration) {
  // Hours do not wrap at 24. For 37235000000 (3723.5 s) the result is "1:02:03.500".
  double s = static_cast<double>(duration) / 10'000'000.0;
  int64_t t = static_cast<int64_t>(s);
  return Format("%d:%.2d:%.2d.%.3d", t / 3600, (t / 60) % 60, t % 60, static_cast<int64_t>(s * 1000) % 1000);
}

std::string AspectRatio(int32_t width, int32_t height) {
  // A zero side gives "N/A" rather than dividing by zero.
  if (width == 0 || height == 0)
    return "N/A";
  // Common factors from 2 to 1023 are divided out repeatedly. For 1920 x 1080, three factors of 2
  // give 240:135, then 3 gives 80:45, then 5 gives 16:9. A shared factor above 1023 stays in the
  // ratio.
  for (int i = 2; i <= 1023; ++i)
    while (width % i == 0 && height % i == 0) {
      width /= i;
      height /= i;
    }
  return Format("%d:%d", width, height);
}

std::string FourCCText(uint32_t code) {
  // A zero code prints as hex rather than as four question marks.
  if (code == 0)
    return "0x00000000";
  std::string s(4, '?');
  // The low byte comes first, so the characters follow the code's little-endian byte order. Bytes
  // below 32 print as '?'.
  for (int i = 0; i < 4; ++i) {
    char c = static_cast<char>((code >> (8 * i)) & 0xFF);
    s[i] = static_cast<unsigned char>(c) < 32 ? '?' : c;
  }
  return s;
}

// ---------------------------------------------------------------------------------------------
// TMediaInfo

TMediaInfo::TMediaInfo(TCachedFile& file, TMediaInfoContext context)
    : fileName_(file.FileName()), file_(file), context_(std::move(context)) {
  Log("+TMediaInfo.Create(CFile:TCachedFile)");
  Log("-TMediaInfo.Create(CFile:TCachedFile)");
}

int64_t& TMediaInfo::ReportSizeTotal() {
  // These are process-wide running totals shared by every instance and never reset here.
  // ReplaceTAGs adds to them each time %Size% or %VideoDuration% is expanded.
  static int64_t total = 0;
  return total;
}

int64_t& TMediaInfo::ReportDurationTotal() {
  static int64_t total = 0;
  return total;
}

int64_t TMediaInfo::BigFileSize(const std::string& fileName) {
  Log("+TMediaInfo.BigFileSize");
  int64_t size = 0;
  struct stat st {};
  // Only regular files get a size. A failed stat, a directory or a device gives 0.
  if (::stat(fileName.c_str(), &st) != 0)
    Log("!CreateFile");
  else if (S_ISREG(st.st_mode))
    size = static_cast<int64_t>(st.st_size);
  Log(Format("-TMediaInfo.BigFileSize(%d)", size));
  return size;
}

namespace {
// Whether a sound stream's header holds what a real stream can: 1 Hz to 768 kHz and 1 to 32
// channels where the field counts them (MPEG audio files give a channel mode, AC-3 a layout
// code). A reader that found nothing leaves both at 0.
bool PlausibleAudio(const TAudioStream& a) {
  // Both fields at zero mean the reader found nothing, which counts as plausible, so such streams
  // are not marked broken.
  if (a.SampleRate == 0 && a.Channels == 0)
    return true;
  // Channels holds a real count except when ChannelMode is set (an MPEG mode index) or the tag is
  // 0x2000, where FillAC3 stores the layout code. For example, 44100 Hz with 0 counted channels
  // fails the test.
  const bool counted = !a.ChannelMode && a.FormatTag != 0x2000;
  return a.SampleRate >= 1 && a.SampleRate <= 768000 && (!counted || (a.Channels >= 1 && a.Channels <= 32));
}
} // namespace

void TMediaInfo::MarkBroken() {
  const std::string comment = L("Info.Comment") + ": Broken file";
  // The broken-file comment is added at most once, though several streams may fail the check.
  if (std::find(info_.Comments.begin(), info_.Comments.end(), comment) == info_.Comments.end())
    info_.Comments.push_back(comment);
}

void TMediaInfo::AddComment(const std::string& name, const std::string& value) {
  // An empty name falls back to the localized comment label.
  info_.Comments.push_back((name.empty() ? L("Info.Comment") : name) + ": " + value);
}

std::string TMediaInfo::GetFileFormat() {
  // Up to 1088 bytes from offset 0 are read, enough for the MOD test at 1080 to 1084. A short file
  // shrinks the buffer, and the at and byte helpers report no match past its end.
  std::vector<uint8_t> head(1088, 0);
  int64_t got = file_.Read(head.data(), static_cast<int64_t>(head.size()), 0);
  if (got < 0)
    got = 0;
  head.resize(static_cast<size_t>(got));
  auto at = [&](size_t n, const char* text) {
    size_t len = std::strlen(text);
    return n + len <= head.size() && std::memcmp(head.data() + n, text, len) == 0;
  };
  // Past the end, byte gives -1, so an equality test against any byte value fails.
  auto byte = [&](size_t n) -> int { return n < head.size() ? head[n] : -1; };
  // The readers' header tests run on the bytes read once here.
  if (vtAC3::IsSync(head.data(), head.size()) && head.size() >= 7)
    return "AC3";
  std::string result = "Unknown";
  if (at(0, "RIFF") && at(8, "AVI "))
    result = "AVI";
  if (vtWAV::IsWave(head.data(), head.size()))
    return "WAV";
  if (at(0, "FORM") && at(8, "AIFF"))
    result = "AIFF";
  if (at(0, "FORM") && at(8, "AIFC"))
    result = "AIFC";
  if (at(0, ".snd"))
    result = "AU";
  if (byte(0) == 0 && byte(1) == 0 && byte(2) == 1 && byte(3) == 0xBA && (byte(4) & 0xF1) == 0x21 && (byte(6) & 1) &&
      (byte(8) & 1) && (byte(9) & 0x80) && (byte(11) & 1) && byte(12) == 0 && byte(13) == 0 && byte(14) == 1 &&
      byte(15) == 0xBB)
    result = "MPEG1.System";
  if (byte(0) == 0 && byte(1) == 0 && byte(2) == 1 && byte(3) == 0xB3)
    result = "MPEG1.Video";
  if (at(0, "FLV"))
    result = "FLV";
  // For VideoCD, bytes 45 to 54 must all be 0xFF between zero bytes at 44 and 55. The min clamps
  // keep the iterators inside a short buffer, and the final size test rejects buffers under 56
  // bytes.
  if (at(0, "RIFF") && at(8, "CDXA") && at(12, "fmt ") && at(36, "data") && byte(44) == 0 && byte(55) == 0 &&
      std::all_of(head.begin() + std::min<size_t>(45, head.size()), head.begin() + std::min<size_t>(55, head.size()),
                  [](uint8_t b) { return b == 0xFF; }) &&
      head.size() >= 56)
    result = "MPEG1.VideoCD";
  if (at(4, "moov") || at(4, "mdat"))
    result = "QuickTime.Movie";
  if (byte(0) == 0 && byte(1) == 0 && byte(2) == 1 && byte(3) == 0xBA && byte(4) >= 0x40)
    result = "MPEG2.Program";
  // LE32At gives 0 for fewer than four bytes, which matches neither ASF value.
  uint32_t first = LE32At(head, 0);
  if (first == 0x75B22630u || first == 0xD6E229D1u)
    result = "ASF";
  if (at(0, "MP+"))
    return "MPC";
  if (at(0, "fLaC"))
    return "FLAC";
  // Matroska and WebM: the EBML magic and a document type naming either.
  if (at(8, "matroska") || (byte(0) == 0x1A && byte(1) == 0x45 && byte(2) == 0xDF && byte(3) == 0xA3 &&
                            (std::search(head.begin(), head.begin() + std::min<size_t>(64, head.size()), "matroska",
                                         "matroska" + 8) != head.begin() + std::min<size_t>(64, head.size()) ||
                             std::search(head.begin(), head.begin() + std::min<size_t>(64, head.size()), "webm",
                                         "webm" + 4) != head.begin() + std::min<size_t>(64, head.size()))))
    return "Matroska";
  // The size already found by RetreiveInfo is used when positive, otherwise the cached file's own
  // size. It bounds the ID3v2 tag size below.
  int64_t size = info_.Size > 0 ? info_.Size : file_.FileSize();
  uint32_t tagSize = vtID3v2Tag::SizeFromHeader(head.data(), head.size(), size);
  // A leading ID3v2 tag is skipped so the frame tests look at the audio after it. A tag size not
  // below the file size is ignored and the tests start at 0.
  int64_t start = tagSize > 0 && tagSize < size ? tagSize : 0;
  uint8_t second = 0;
  // The byte after the first frame byte must be one of four values for the file to count as MP3.
  // This test reads the file directly, not the head buffer, because start can lie beyond 1088
  // bytes.
  if (file_.Read(&second, 1, start + 1) == 1 && (second == 0xFA || second == 0xFB || second == 0xFE || second == 0xF3))
    return "MP3";
  // AAC streams: an ADIF header, or ADTS frames (the sync of MPEG audio with layer bits 00).
  uint8_t aac[4] = {};
  // The mask keeps the sync and layer bits. For example, FF F1 gives F1 & F6 = F0 and matches,
  // while FF FB gives F2 and does not.
  if (file_.Read(aac, 4, start) == 4 &&
      (std::memcmp(aac, "ADIF", 4) == 0 || (aac[0] == 0xFF && (aac[1] & 0xF6) == 0xF0)))
    return "AAC";
  if (at(0, "MAC"))
    return "APE";
  if (at(4, "ftyp"))
    return "MP4";
  // The CD track length comes from byte 42 as minutes and byte 41 as seconds, so 3 and 25 give 205
  // s. It is stored in info_.Duration, which FillCDA then copies into its stream.
  if (at(8, "CDDA")) {
    info_.Duration = SecondsTo100ns(byte(42) * 60 + byte(41));
    return "CDA";
  }
  // Ogg pages are split by the codec name at offset 29: "vorbis" is audio, "video" is OGM.
  if (at(0, "OggS") && at(29, "vorbis"))
    return "OGG";
  if (at(0, "OggS") && at(29, "video"))
    return "OGM";
  if (at(0, ".RMF"))
    result = "RealMedia";
  if (at(0, "Exte") && at(4, "nded"))
    result = "XM";
  if (at(44, "SCRM"))
    result = "S3M";
  // This is the test that sets the 1088-byte read size.
  if (at(1080, "M.K."))
    result = "MOD";
  if (at(0, "MThd"))
    result = "MIDI";
  return result;
}

void TMediaInfo::DefaultArtistTitle() {
  // "Artist - Title.mp3" gives both; any other name is the title.
  std::string stem = fs::path(fileName_).stem().string();
  size_t dash = stem.find(" - ");
  if (dash != std::string::npos && !Blank(stem.substr(0, dash)) && !Blank(stem.substr(dash + 3))) {
    info_.Artist = std::string(Trim(stem.substr(0, dash)));
    info_.Title = std::string(Trim(stem.substr(dash + 3)));
  } else {
    info_.Artist.clear();
    info_.Title = stem;
  }
}

void TMediaInfo::RetreiveInfo() {
  TLogScope scope("TMediaInfo.RetreiveInfo");
  // Resetting info_ keeps repeated calls from piling up streams and comments.
  info_ = TFileInfo{};
  // Set again only by UseMediaDet, so it reflects this call alone.
  wantedDetector_ = false;
  info_.FileName = fileName_;
  // An address is never read as a local path (one named like it may exist): a stream tells what
  // it is once it plays (the network-stream fill), its format stays unknown until then.
  bool stream = IsStreamName(fileName_);
  // Addresses skip both stat and header sniffing, leaving Size at 0 and the format empty.
  if (!stream)
    info_.Size = BigFileSize(fileName_);
  DefaultArtistTitle();
  if (!stream)
    info_.FileFormat = GetFileFormat();
  bool handled = true;
  const std::string& f = info_.FileFormat;
  if (f == "AVI") {
    // Only AVI judges success from its results: an AVI from which the parser gets no stream and no
    // length falls through to the detector.
    handled = false;
    FillAVI();
    handled = !info_.Video.empty() || !info_.Audio.empty() || info_.Duration > 0;
  } else if (f == "MP3") {
    FillMP3();
  } else if (f == "WAV") {
    FillWAV();
  } else if (f == "CDA") {
    FillCDA();
  } else if (f == "MPC") {
    FillMPC();
  } else if (f == "AAC") {
    FillAAC();
  } else if (f == "AC3") {
    FillAC3();
  } else if (f == "APE") {
    FillAPE();
  } else if (f == "FLAC") {
    FillFLAC();
  } else if (f == "OGG" || f == "OGM") {
    FillOgg();
  } else {
    handled = false;
  }
  // The network-stream fill runs for every name, after the format readers, and when the callback
  // answers it replaces the title and format.
  if (FillNetworkStream())
    handled = true;
  // Fallbacks run in order and stop at the first success: the detector, then the ASF header reader
  // for ASF files only. If none succeeds, a "Not identified" comment is added.
  if (!handled && !UseMediaDet() && !(f == "ASF" && FillASFHeader()))
    AddComment("", "Not identified");
  // A header no real stream could have marks the file damaged, and no length is made of it.
  for (TAudioStream& a : info_.Audio)
    if (!PlausibleAudio(a)) {
      // Zeroing the length keeps a bad header from setting the file duration below.
      a.Duration = 0;
      a.BitRate = 0;
      MarkBroken();
    }
  for (const auto& v : info_.Video)
    info_.Duration = std::max(info_.Duration, v.Duration);
  for (const auto& a : info_.Audio)
    info_.Duration = std::max(info_.Duration, a.Duration);
  for (const auto& u : info_.Unknown)
    info_.Duration = std::max(info_.Duration, u.Duration);
}

bool TMediaInfo::FillNetworkStream() {
  // An absent callback or an empty answer means the name is not a playing stream.
  std::optional<TNetStreamInfo> stream =
      context_.networkStream ? context_.networkStream(fileName_) : std::optional<TNetStreamInfo>();
  if (!stream)
    return false;
  info_.Title = stream->title;
  info_.FileFormat = kNetworkStreamFormat;
  AddComment("Site", stream->stationUrl);
  AddComment("Server", stream->stationName);
  AddComment("Genre", stream->genre);
  // The stream reports its bit rate as text, so it is appended as is.
  AddComment("Bitrate", stream->bitRate + " " + L("Info.KBitPerSec"));
  return true;
}

void TMediaInfo::FillAVI() {
  TAVIParser parser(file_);
  // A file that is not RIFF AVI adds nothing, which leaves handled false in RetreiveInfo.
  if (!parser.IsRIFFAVI())
    return;
  parser.Parse();
  if (parser.IsTruncated())
    MarkBroken();
  info_.Duration = parser.Duration();
  for (int s = 0; s < parser.StreamCount(); ++s) {
    const TAVIStream& st = parser.Stream(s);
    // A short format chunk gives zeros.
    std::vector<uint8_t> fmt(st.FormatData(), st.FormatData() + st.FormatSize());
    if (parser.IsVideoStream(s)) {
      TVideoStream v;
      v.Duration = parser.StreamDuration(s);
      v.Width = static_cast<int32_t>(LE32At(fmt, 4));
      v.Height = std::abs(static_cast<int32_t>(LE32At(fmt, 8))); // negative: a top-down picture
      v.FrameRate = parser.StreamRate(s);
      v.FourCC = LE32At(fmt, 16);
      info_.Video.push_back(v);
    } else if (parser.IsAudioStream(s)) {
      TAudioStream a;
      a.Duration = parser.StreamDuration(s);
      a.FormatTag = LE16At(fmt, 0);
      a.Channels = LE16At(fmt, 2);
      a.SampleRate = LE32At(fmt, 4);
      // Bytes per second times 8, over 1000, gives kbit/s: 176400 B/s gives 1411.
      a.BitRate = static_cast<uint32_t>(static_cast<uint64_t>(LE32At(fmt, 8)) * 8 / 1000);
      info_.Audio.push_back(a);
    }
  }
  // The information list, once (not once per video stream, which repeated every comment).
  if (!info_.Video.empty()) {
    // Field 0 is skipped, as are fields with an empty name or empty text.
    vtAVITag tag(fileName_);
    if (!Blank(tag.Title()))
      info_.Title = tag.Title();
    for (int i = 1; i < vtAVITag::kFields; ++i)
      if (*vtAVITag::kNames[i] && !tag.Fields[i].empty())
        AddComment(vtAVITag::kNames[i], tag.Fields[i]);
  }
  // An IART chunk overrides the artist. c_str cuts the text at its first NUL, which drops any
  // padding.
  for (const TAVITag& t : parser.Tags())
    if (t.id == "IART" && !Blank(t.data))
      info_.Artist = std::string(Trim(std::string_view(t.data.c_str())));
}

void TMediaInfo::FillMP3() {
  vtMPEGAudioTag mpeg(fileName_);
  TAudioStream a;
  a.FormatTag = mpeg.Layer.find("Layer III") != std::string::npos ? 0x0055 : 0x0050;
  // The reader's milliseconds times 10000 give 100-ns units. A zero length falls back to the
  // engine's length when this file is playing.
  a.Duration = static_cast<int64_t>(mpeg.Duration) * 10'000;
  if (a.Duration == 0)
    a.Duration = EngineDuration();
  a.BitRate = mpeg.BitRate;
  a.SampleRate = mpeg.SampleRate;
  // The mode index goes into Channels with ChannelMode set, so ChannelWords prints mode names and
  // PlausibleAudio skips the count check.
  a.Channels = mpeg.Frame.ModeID;
  a.ChannelMode = true;
  info_.Audio.push_back(a);
  // The names taken from the file name are dropped, so an untagged MP3 ends with an empty title.
  info_.Artist.clear();
  info_.Title.clear();
  if (mpeg.ID3v1.Present()) {
    info_.Title = mpeg.ID3v1.Title;
    info_.Artist = mpeg.ID3v1.Artist;
    info_.Album = mpeg.ID3v1.Album;
    Log("= ID3v1 is available (Title: " + info_.Title + "; Artist: " + info_.Artist + ")");
    AddComment("ID3v1", "+");
  }
  // ID3v2 overrides ID3v1 for title and artist even when its fields are empty. Its album replaces
  // ID3v1's only when non-empty.
  if (mpeg.ID3v2.Present()) {
    info_.Title = mpeg.ID3v2.Title;
    info_.Artist = mpeg.ID3v2.Artist;
    if (!mpeg.ID3v2.Album.empty())
      info_.Album = mpeg.ID3v2.Album;
    Log("= ID3v2 is available (Title: " + info_.Title + "; Artist: " + info_.Artist + ")");
    AddComment("ID3v2", "+");
  } else {
    Log("= ID3v2 is not available");
  }
}

int64_t TMediaInfo::EngineDuration() const {
  // Only the engine's length of this very file, when it is the one playing.
  return context_.playingDuration ? context_.playingDuration(fileName_) / 10'000 * 10'000 : 0;
}

void TMediaInfo::FillOgg() {
  vtOggTag ogg(fileName_);
  TAudioStream a;
  a.FormatTag = 0x674F;
  a.Duration = static_cast<int64_t>(ogg.DurationMs()) * 10'000;
  if (a.Duration == 0)
    a.Duration = EngineDuration();
  a.BitRate = ogg.BitRateNominal;
  a.SampleRate = ogg.SampleRate;
  a.Channels = ogg.Channels;
  info_.Audio.push_back(a);
  // Without a tag the title and artist from the file name stay.
  if (ogg.TagPresent()) {
    info_.Title = ogg.Title;
    info_.Artist = ogg.Artist;
    info_.Album = ogg.Album;
    AddComment("OGG Tag", "+");
    AddComment("ID3v2", ogg.ID3v2Size > 0 ? "+" : "-");
  }
}

void TMediaInfo::TakeTags(const vtID3v1Tag& v1, const vtID3v2Tag& v2, const vtAPETag& ape, const char* suffix) {
  // Precedence rises from ID3v1 to ID3v2 to APE: each present tag overwrites title and artist,
  // even with empty text, while album changes only for non-empty ID3v2 or APE values. The suffix
  // is added to the ID3 comment names only, so MPC files get "ID3v1 Tag" but still "APE Tag".
  std::string s = suffix;
  if (v1.Present()) {
    info_.Title = v1.Title;
    info_.Artist = v1.Artist;
    info_.Album = v1.Album;
    AddComment("ID3v1" + s, "+");
  }
  if (v2.Present()) {
    info_.Title = v2.Title;
    info_.Artist = v2.Artist;
    if (!v2.Album.empty())
      info_.Album = v2.Album;
    AddComment("ID3v2" + s, "+");
  }
  if (ape.Present) {
    info_.Title = ape.Field("Title");
    info_.Artist = ape.Field("Artist");
    if (!ape.Field("Album").empty())
      info_.Album = ape.Field("Album");
    AddComment("APE Tag", "+");
  }
}

void TMediaInfo::FillAPE() {
  vtMonkey ape(fileName_);
  if (ape.Damaged)
    MarkBroken();
  TAudioStream a;
  a.FormatTag = 0xAEEF;
  a.Duration = SecondsTo100ns(ape.Duration);
  // KBits turns a negative, zero or oversized reader value into 0 (unknown).
  a.BitRate = KBits(ape.BitRate / 1000);
  a.SampleRate = ape.SampleRate;
  a.Channels = ape.Channels;
  info_.Audio.push_back(a);
  info_.Title.clear();
  info_.Artist.clear();
  // Tags are read after clearing, so a file without tags ends with an empty title.
  TakeTags(ape.ID3v1, ape.ID3v2, ape.APE, "");
  AddComment("Bits Per Sample", std::to_string(ape.BitsPerSample));
  AddComment("Compression Ratio", Format("%.2f", ape.CompressionRatio()) + "% - " + ape.CompressionName);
  if (ape.Version != 0) {
    // The version over 10 is printed as its first digit, a point, then the rest: 3990 gives "399"
    // and then "3.99".
    std::string digits = std::to_string(ape.Version / 10);
    AddComment("APE File version", digits.substr(0, 1) + "." + digits.substr(1));
  }
}

void TMediaInfo::FillAAC() {
  vtAACTag aac(fileName_);
  TAudioStream a;
  a.FormatTag = 0x00FF;
  a.Duration = SecondsTo100ns(aac.Duration());
  a.BitRate = KBits(aac.BitRate / 1000.0); // the reader counts bits per second
  a.SampleRate = aac.SampleRate;
  a.Channels = aac.Channels;
  a.BitRateKind = aac.BitRateKind;
  info_.Audio.push_back(a);
  info_.Title.clear();
  info_.Artist.clear();
  TakeTags(aac.ID3v1, aac.ID3v2, aac.APE, "");
  AddComment("MPEG Version", aac.MPEGVersionName());
  AddComment("AAC Profile", aac.ProfileName());
}

void TMediaInfo::FillAC3() {
  vtAC3 ac3(fileName_);
  TAudioStream a;
  a.FormatTag = 0x2000;
  a.Duration = SecondsTo100ns(ac3.Duration);
  a.BitRate = ac3.BitRate;
  a.SampleRate = ac3.SampleRate;
  // Channels holds the AC-3 layout code, which PlausibleAudio and ChannelWords recognise through
  // tag 0x2000.
  a.Channels = ac3.ChannelLayout;
  info_.Audio.push_back(a);
  // No tags are read for AC-3, so title and artist stay empty.
  info_.Title.clear();
  info_.Artist.clear();
}

void TMediaInfo::FillFLAC() {
  vtFLACTag flac(fileName_);
  TAudioStream a;
  a.FormatTag = 0xF1AC;
  a.Duration = SecondsTo100ns(flac.Duration());
  a.BitRate = KBits(flac.BitRate());
  a.SampleRate = flac.SampleRate;
  a.Channels = flac.Channels;
  info_.Audio.push_back(a);
  // Title and artist from the file name stay unless the comment block gives non-empty ones. The
  // album is always replaced when the block is present.
  if (flac.CommentPresent) {
    if (!flac.Title.empty())
      info_.Title = flac.Title;
    if (!flac.Artist.empty())
      info_.Artist = flac.Artist;
    info_.Album = flac.Album;
    AddComment("FLAC Tag", "+");
  }
  AddComment("Bits per sample", std::to_string(flac.BitsPerSample));
}

void TMediaInfo::FillMPC() {
  vtMPCTag mpc(fileName_);
  TAudioStream a;
  a.FormatTag = 0xEACC;
  a.Duration = SecondsTo100ns(mpc.Duration());
  a.BitRate = mpc.BitRate;
  a.SampleRate = mpc.SampleRate;
  // Channels holds the MPC channel mode, which ChannelWords maps to "Unknown", "Stereo" or "Joint
  // Stereo".
  a.Channels = mpc.ChannelMode;
  info_.Audio.push_back(a);
  TakeTags(mpc.ID3v1, mpc.ID3v2, mpc.APE, " Tag");
  AddComment("MPC Version", std::to_string(mpc.StreamVersion));
  AddComment("MPC Profile", mpc.Profile);
}

void TMediaInfo::FillWAV() {
  vtWAV wav(fileName_);
  TAudioStream a;
  // An invalid file still gets one audio stream with only its default values, so the report lists
  // an audio section.
  if (wav.Valid) {
    // The file's own tag: the report names it from the table.
    a.FormatTag = wav.FormatTag;
    a.Duration = SecondsTo100ns(wav.Duration());
    a.BitRate = KBits(wav.BitRate);
    a.SampleRate = wav.SampleRate;
    a.Channels = wav.Channels;
    if (wav.BitsPerSample)
      AddComment("Bits per sample", std::to_string(wav.BitsPerSample));
    // The file's information list, as other players show it.
    vtAVITag list(fileName_);
    if (!Blank(list.Title()))
      info_.Title = list.Title();
    if (!Blank(list.Fields[1]))
      info_.Artist = list.Fields[1];
  }
  info_.Audio.push_back(a);
}

void TMediaInfo::FillCDA() {
  TAudioStream a;
  a.FormatTag = 0x0001;
  // This copies the length GetFileFormat read from the CD track header.
  a.Duration = info_.Duration;
  a.BitRate = 1411;
  a.SampleRate = 44100;
  a.Channels = 2;
  info_.Audio.push_back(a);
}

bool TMediaInfo::FillASFHeader() {
  // A file GStreamer could not take (one cut after its header, say): what the header tells.
  vtWMATag header(fileName_);
  // Returning false lets RetreiveInfo add "Not identified".
  if (header.Title.empty() && header.Artist.empty() && header.PlayDuration <= 0)
    return false;
  // Title, artist and album are replaced only when the header gives a title or an artist. The
  // duration is set in every case, as 0 when PlayDuration is not positive.
  if (!header.Title.empty() || !header.Artist.empty()) {
    info_.Title = header.Title;
    info_.Artist = header.Artist;
    info_.Album = header.Album;
  }
  info_.Duration = SecondsTo100ns(header.PlayDuration);
  return true;
}

bool TMediaInfo::UseMediaDet() {
  TLogScope scope("TMediaInfo.UseMediaDet(" + fileName_ + ")");
  std::vector<TDetectedStream> streams;
  // A station that does not answer would hold up whoever asked; streams are described by what
  // they tell while they play, unless contacting them was asked for.
  if (IsStreamName(fileName_) && !context_.contactStreams)
    return false;
  // Records that detection was needed but no detector was supplied. A detector that fails leaves
  // info_ unchanged, since streams is local.
  wantedDetector_ = !context_.detector;
  if (!context_.detector || !context_.detector->Detect(fileName_, streams))
    return false;
  AddComment("", "Used MediaDet");
  for (const TDetectedStream& d : streams) {
    // The detector gives lengths in seconds.
    int64_t duration = SecondsTo100ns(d.length);
    if (d.kind == TDetectedStream::Kind::Video) {
      TVideoStream v;
      v.Duration = duration;
      v.Width = d.width;
      v.Height = d.height;
      v.FrameRate = d.frameRate;
      v.FourCC = d.fourcc;
      info_.Video.push_back(v);
    } else if (d.kind == TDetectedStream::Kind::Audio) {
      TAudioStream a;
      a.Duration = duration;
      a.FormatTag = d.formatTag;
      a.Channels = d.channels;
      a.SampleRate = d.sampleRate;
      a.BitRate = d.bitRate;
      info_.Audio.push_back(a);
      // For these two tags, a title or artist from the header wins, and the continue skips the
      // detector's own tags for this stream. With neither, the detector's tags apply.
      if (a.FormatTag == 0x0160 || a.FormatTag == 0x0161) {
        // Windows Media audio: the header objects' own title and artist.
        vtWMATag wma(fileName_);
        if (!wma.Title.empty() || !wma.Artist.empty()) {
          info_.Title = wma.Title;
          info_.Artist = wma.Artist;
          info_.Album = wma.Album;
          continue;
        }
      }
    } else {
      // Other kinds are kept with their type name and length, so they still count toward the file
      // duration.
      info_.Unknown.push_back({duration, d.type});
    }
    // Non-empty detector tags overwrite earlier values, so the last stream that carries them wins.
    if (!d.title.empty())
      info_.Title = d.title;
    if (!d.artist.empty())
      info_.Artist = d.artist;
    if (!d.album.empty())
      info_.Album = d.album;
  }
  // An AU file names its encoding in its header: PCM, float, or the telephone laws.
  if (info_.FileFormat == "AU" && info_.Audio.size() == 1) {
    uint8_t b[4] = {};
    // The encoding code is read big-endian at offset 12. An unreadable header gives 0, and any
    // code not in the table leaves the detector's tag unchanged.
    uint32_t encoding = file_.Read(b, 4, 12) == 4 ? BE32(b) : 0;
    static const std::pair<uint32_t, uint16_t> kTags[] = {{1, 0x0007}, {2, 0x0001}, {3, 0x0001}, {4, 0x0001},
                                                          {5, 0x0001}, {6, 0x0003}, {7, 0x0003}, {27, 0x0006}};
    for (auto [code, tag] : kTags)
      if (code == encoding)
        info_.Audio[0].FormatTag = tag;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Reports

std::string TMediaInfo::ChannelWords(const TAudioStream& a, TWords kind) const {
  // Report text separates parts with ", ", the other kinds with a space. The ChannelMode test
  // comes before any tag test.
  const bool report = kind == TWords::Report;
  const std::string end = report ? ", " : " ";
  const uint32_t n = a.Channels;
  auto channels = [&](const std::string& tail) { return std::to_string(n) + " " + L("Info.Channels") + tail; };
  if (a.ChannelMode) { // MPEG audio: the channel mode
    static const char* const kModes[] = {"Stereo", "Joint Stereo", "Dual Channel", "Mono", "Unknown"};
    const std::string tail = kind == TWords::Tags ? " " : ", ";
    // Mode indexes 0 to 4 give names. Above that the raw count is printed, followed by a space for
    // Tags and ", " for Report and OSD.
    return n <= 4 ? std::string(kModes[n]) + tail : channels(tail);
  }
  switch (a.FormatTag) {
  case 0xEACC: {
    static const char* const kWords[] = {"Unknown", "Stereo", "Joint Stereo"};
    // Values above 2 give an empty string, so the channel part is left out.
    return n <= 2 ? std::string(kWords[n]) + end : std::string();
  }
  case 0x0000:
  case 0x0160:
  case 0x0161: {
    static const char* const kWords[] = {"Unknown", "Mono", "Stereo"};
    return n <= 2 ? std::string(kWords[n]) + end : std::string();
  }
  case 0x00FF: {
    static const char* const kWords[] = {"Unknown", "Mono", "Stereo"};
    if (n <= 2)
      return std::string(kWords[n]) + end;
    // For AAC, counts above 2 print as a count, e.g. "6 Channels, " in OSD text.
    return channels(kind == TWords::OSD ? ", " : end);
  }
  case 0x2000: {
    static const char* const kWords[] = {"", "Mono", "Stereo", "2.1", "Quad", "Surround"};
    // Layout codes 1 to 5 have names. Code 0 and codes above 5 print as a count.
    if (n >= 1 && n <= 5)
      return std::string(kWords[n]) + end;
    return channels(kind == TWords::OSD ? ", " : end);
  }
  default: // a channel count
    // Six channels give "multichannel sound (6), " in a report, "Multichannel (6)" on screen, and
    // "Multichannel (6) " in tags.
    if (n == 0)
      return report ? "unknown, " : "Unknown ";
    if (n == 1)
      return "Mono" + end;
    if (n == 2)
      return "Stereo" + end;
    if (report)
      return "multichannel sound (" + std::to_string(n) + "), ";
    return "Multichannel (" + std::to_string(n) + (kind == TWords::OSD ? ")" : ") ");
  }
}

std::string TMediaInfo::BitRateText(const TAudioStream& a) const {
  // Kind 2 adds " VBR" and kind 1 adds " CBR", so 192 with kind 2 gives "192 kbit/s VBR" in the
  // localized unit. Other kinds add nothing.
  std::string kind = a.BitRateKind == 2 ? " VBR" : a.BitRateKind == 1 ? " CBR" : "";
  return std::to_string(a.BitRate) + " " + L("Info.KBitPerSec") + kind;
}

std::string TMediaInfo::GetInfoText() const {
  // Lines end in CRLF. The file section comes first, then one block per video, audio and unknown
  // stream, then the comments.
  const std::string nl = "\r\n";
  std::string t;
  // Location and file name both print the full stored name.
  t += L("Info.Location") + ": " + info_.FileName + nl;
  t += L("Info.FileName") + ": " + info_.FileName + nl;
  if (info_.FileFormat == "MP3")
    t += L("Info.FileFormat") + ": MPEG.Audio (MP1, MP2, MP3)" + nl;
  else if (info_.FileFormat == "CDA")
    t += L("Info.FileFormat") + ": Compact Disk Digital Audio (CDDA)" + nl;
  else
    t += L("Info.FileFormat") + ": " + info_.FileFormat + nl;
  t += L("Info.FileSize") + ": " + SizeText(info_.Size) + nl;
  t += L("Info.Duration") + ": " + DurationText(info_.Duration) + " (" + DurationClock(info_.Duration) + ")" + nl;
  if (!info_.Artist.empty())
    t += L("Info.Artist") + ": " + info_.Artist + nl;
  if (!info_.Title.empty())
    t += L("Info.Title") + ": " + info_.Title + nl;
  auto durationLine = [&](int64_t d) {
    return L("Info.Duration") + ": " + DurationText(d) + " (" + DurationClock(d) + ")" + nl;
  };
  for (const TVideoStream& v : info_.Video) {
    t += nl + L("Info.Stream") + ": " + L("Info.TypeVideo") + nl;
    t += durationLine(v.Duration);
    t += L("Info.Codec") + " FourCC: " + FourCCText(v.FourCC) + " (" + FourCCName(FourCCText(v.FourCC)) + ")" + nl;
    t += L("Info.VideoSize") + Format(": %d x %d (%s)", v.Width, v.Height, AspectRatio(v.Width, v.Height)) + nl;
    t += L("Info.FrameRate") + Format(": %1.3f ", v.FrameRate) + L("Info.Hz") + nl;
  }
  for (const TAudioStream& a : info_.Audio) {
    t += nl + L("Info.Stream") + ": " + L("Info.TypeAudio") + nl;
    t += durationLine(a.Duration);
    t += L("Info.Codec") + Format(": 0x%.4x (%s)", static_cast<int>(a.FormatTag), FormatTagName(a.FormatTag)) + nl;
    t += L("Info.Format") + Format(": %d ", a.SampleRate) + L("Info.Hz") + ", " + ChannelWords(a, TWords::Report) +
         BitRateText(a) + nl;
  }
  for (const TUnknownStream& u : info_.Unknown)
    t += nl + L("Info.Stream") + ": " + u.Type + nl;
  if (!info_.Comments.empty()) {
    t += nl;
    for (const std::string& c : info_.Comments)
      t += c + nl;
  }
  return t;
}

std::string TMediaInfo::ReplaceTAGs(const std::string& templ, bool html) const {
  TLogScope scope("TMediaInfo.ReplaceTAGs");
  // Only the first video and first audio stream are described. A missing stream gives "N/A".
  const TVideoStream* v = info_.Video.empty() ? nullptr : &info_.Video.front();
  const TAudioStream* a = info_.Audio.empty() ? nullptr : &info_.Audio.front();
  const std::string na = "N/A";
  // With html set, only text fields are escaped; numbers and durations go out as they are.
  auto text = [html](std::string s) { return html ? EscapeMarkup(s) : s; };
  std::vector<std::pair<std::string, std::function<std::string()>>> values = {
      {"%FileName%", [&] { return text(fs::path(info_.FileName).filename().string()); }},
      {"%Size%",
       [&] {
         // The size is read from the file again rather than from info_.Size, and each expansion
         // adds it to the running total.
         int64_t size = BigFileSize(info_.FileName);
         ReportSizeTotal() += size;
         return SizeText(size);
       }},
      {"%Artist%", [&] { return text(info_.Artist); }},
      {"%Title%", [&] { return text(info_.Title); }},
      {"%FileFormat%", [&] { return text(info_.FileFormat); }},
      {"%VideoWidth%", [&] { return v ? std::to_string(v->Width) : na; }},
      {"%VideoHeight%", [&] { return v ? std::to_string(v->Height) : na; }},
      {"%VideoAspectRatio%", [&] { return v ? AspectRatio(v->Width, v->Height) : na; }},
      {"%VideoCodecDesc%", [&] { return v ? text(FourCCName(FourCCText(v->FourCC))) : na; }},
      {"%VideoCodec%", [&] { return v ? text(FourCCText(v->FourCC)) : na; }},
      {"%VideoBitRate%", [&] { return na; }},
      {"%VideoQuality%", [&] { return na; }},
      {"%VideoDurationText%", [&] { return DurationText(info_.Duration); }},
      {"%VideoDuration%",
       [&] {
         // Each expansion adds the file duration to the running total.
         ReportDurationTotal() += info_.Duration;
         return DurationClock(info_.Duration);
       }},
      {"%VideoFPS%", [&] { return v ? Format("%1.2f ", v->FrameRate) + L("Info.Hz") : na; }},
      {"%AudioDurationText%", [&] { return a ? DurationText(a->Duration) : na; }},
      {"%AudioDuration%", [&] { return a ? DurationClock(a->Duration) : na; }},
      {"%AudioStreamsCount%", [&] { return std::to_string(info_.Audio.size()); }},
      {"%AudioFormat%",
       [&] {
         return a ? Format("%d ", a->SampleRate) + L("Info.Hz") + ", " + ChannelWords(*a, TWords::Tags) +
                        BitRateText(*a)
                  : na;
       }},
      {"%AudioCodecDesc%", [&] { return a ? text(FormatTagName(a->FormatTag)) : na; }},
      {"%AudioCodec%", [&] { return a ? std::to_string(a->FormatTag) : na; }},
      {"%AudioBitRate%", [&] { return a ? std::to_string(a->BitRate) + " " + L("Info.KBitPerSec") : na; }},
      {"%MediaType%",
       [&] {
         // "V-A" marks video without audio.
         return v && a ? std::string("V+A") : a ? std::string("A") : v ? std::string("V-A") : std::string("Unknown");
       }},
  };
  return ReplaceOnce(templ, values);
}

std::string TMediaInfo::ReplaceOSDTags(const std::string& templ) const {
  // A missing stream gives an empty string for every stream tag except the audio bit rate, which
  // gives "N/A". Matching ignores case, so "{VideoWidth}" also matches "{VIDEOWIDTH}".
  const TVideoStream* v = info_.Video.empty() ? nullptr : &info_.Video.front();
  const TAudioStream* a = info_.Audio.empty() ? nullptr : &info_.Audio.front();
  std::vector<std::pair<std::string, std::function<std::string()>>> values = {
      {"{VideoAspectRatio}", [&] { return v ? AspectRatio(v->Width, v->Height) : std::string(); }},
      {"{VideoCodecDesc}", [&] { return v ? FourCCName(FourCCText(v->FourCC)) : std::string(); }},
      {"{VideoCodec}", [&] { return v ? FourCCText(v->FourCC) : std::string(); }},
      {"{VideoDurationText}", [&] { return DurationText(info_.Duration); }},
      {"{VideoDuration}", [&] { return DurationClock(info_.Duration); }},
      {"{AudioFormat}",
       [&] {
         return a ? Format("%d ", a->SampleRate) + L("Info.Hz") + ", " + ChannelWords(*a, TWords::OSD) : std::string();
       }},
      {"{VideoFPS}", [&] { return v ? Format("%1.2f ", v->FrameRate) + L("Info.Hz") : std::string(); }},
      {"{AudioDurationText}", [&] { return a ? DurationText(a->Duration) : std::string(); }},
      {"{AudioDuration}", [&] { return a ? DurationClock(a->Duration) : std::string(); }},
      {"{AudioStreamsCount}", [&] { return std::to_string(info_.Audio.size()); }},
      {"{VIDEOWIDTH}", [&] { return v ? std::to_string(v->Width) : std::string(); }},
      {"{VIDEOHEIGHT}", [&] { return v ? std::to_string(v->Height) : std::string(); }},
      {"{AUDIOCODECDESC}", [&] { return a ? FormatTagName(a->FormatTag) : std::string(); }},
      {"{AUDIOCODEC}", [&] { return a ? std::to_string(a->FormatTag) : std::string(); }},
      {"{AUDIOBITRATE}", [&] { return a ? BitRateText(*a) : std::string("N/A"); }},
      {"{ARTIST}", [&] { return info_.Artist; }},
      {"{TITLE}", [&] { return info_.Title; }},
      {"{FORMAT}", [&] { return info_.FileFormat; }},
      {"{CODECS}", [&] { return CodecsText(); }},
      {"{DURATION}", [&] { return FormatTime("{H}:{M}:{S}", info_.Duration); }},
      {"{SIZE}", [&] { return SizeText(info_.Size); }},
      {"{COUNT}", [&] { return std::to_string(context_.playlistCount ? context_.playlistCount() : 0); }},
      {"{CURRENT}", [&] { return std::to_string(context_.playlistCurrent ? context_.playlistCurrent() + 1 : 0); }},
  };
  // The playlist index is shown 1-based, so index 0 prints as 1. Without callbacks, both the count
  // and the current position print 0.
  return ReplaceOnce(templ, values);
}

std::string TMediaInfo::CodecsText() const {
  // The first video stream's code comes first, then every audio tag as four hex digits, all joined
  // by " + ". For example, tag 0x50 prints as "0050" followed by its name in brackets.
  std::string t;
  if (!info_.Video.empty()) {
    std::string code = FourCCText(info_.Video.front().FourCC);
    t = code + " (" + FourCCName(code) + ")";
  }
  for (const TAudioStream& a : info_.Audio) {
    if (!t.empty())
      t += " + ";
    t += Format("%.4x", static_cast<int>(a.FormatTag)) + " (" + FormatTagName(a.FormatTag) + ")";
  }
  return t;
}

} // namespace zv
