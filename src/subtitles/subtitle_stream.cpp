/*
 * Turns a subtitle file's bytes into timed entries for TSubtitleStream. LoadFromStream first looks
 * at the byte-order mark. UTF-16 text is converted to UTF-8 and parsed again through a recursive
 * call. With code-page guessing on, text that is not valid UTF-8 is converted through the guessing
 * functions and parsed again the same way. The first line then picks one of the per-format parsers
 * in the anonymous namespace; each reads line by line and hands entries to AddLine in file order,
 * with times in 100 ns units, while MergeLine keeps entries sorted by start.
 */
#include "subtitles/subtitle_stream.h"

#include <algorithm>

#include "core/session_log.h"
#include "core/stream.h"
#include "core/text_codec.h"
#include "core/text_util.h"
#include "filters/cached_file.h"
#include "subtitles/text_guess.h"

#include <cctype>
#include <limits>
#include <optional>

namespace zv {

namespace {

constexpr const char* kCrLf = "\r\n";
// Subtitle files are small; one whose code page is guessed is read whole, up to this much.
constexpr size_t kMaxGuessedBytes = size_t{32} << 20;
// Subtitle files are small; a UTF-16 one is read whole, up to this much.
constexpr size_t kMaxUtf16Bytes = size_t{32} << 20;

// Characters `from` … `from + count - 1` (1-based), held to the text: a short line gives what it has.
std::string_view Part(std::string_view s, size_t from, size_t count) {
  // Position 0 or a position past the end gives an empty view; substr clamps the count, so
  // Part("12:3", 3, 2) gives ":3".
  if (from == 0 || from > s.size())
    return {};
  return s.substr(from - 1, count);
}

std::optional<int32_t> Int32(std::string_view s) {
  const std::optional<int64_t> v = StrToInt64Strict(s);
  // The parse is strict and then range-checked, so "3000000000" parses as int64 but gives nullopt
  // instead of wrapping.
  if (!v || *v < std::numeric_limits<int32_t>::min() || *v > std::numeric_limits<int32_t>::max())
    return std::nullopt;
  return static_cast<int32_t>(*v);
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size())
    return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}

// hours, minutes, seconds and a fraction from their positions; nullopt when one is not a number.
std::optional<int64_t> Clock(std::string_view f, size_t h, size_t hLen, size_t m, size_t s, size_t frac, size_t fracLen,
                             int64_t fracPerSecond, int64_t unit) {
  const auto hh = Int32(Part(f, h, hLen)), mm = Int32(Part(f, m, 2)), ss = Int32(Part(f, s, 2)),
             ff = Int32(Part(f, frac, fracLen));
  if (!hh || !mm || !ss || !ff)
    return std::nullopt;
  // Worked example: SubRip "00:01:02,500" gives ((0×60+1)×60+2)×1000+500 = 62,500 ms; times the
  // unit 10,000 that is 625,000,000 units of 100 ns, or 62.5 s.
  return (((int64_t{*hh} * 60 + *mm) * 60 + *ss) * fracPerSecond + *ff) * unit;
}

// A MicroDVD frame field: "{n}" at the front of the line; the line goes on after the "}".
int64_t TakeFrame(std::string& line) {
  // The opening brace is not checked: the number runs from the second character up to the '}', so
  // "{25}{50}Hi" gives 25 and leaves "{50}Hi". With no '}' the line stays untouched and -1 is
  // returned; a field that is not a number is still consumed.
  const size_t close = line.find('}');
  if (close == std::string::npos)
    return -1;
  const std::optional<int32_t> frame = Int32(Part(line, 2, close - 1));
  line.erase(0, close + 1);
  return frame ? *frame : -1;
}

void ParseMicroDvd(TTextStream& in, TSubtitleStream& out) {
  while (!in.Eof()) {
    std::string line(Trim(in.ReadLine()));
    if (line.empty())
      continue;
    const int64_t start = TakeFrame(line), stop = TakeFrame(line);
    if (start < 0 || stop < 0)
      continue;
    // One frame at 25 fps is 40 ms, or 400,000 units of 100 ns, so "{25}{50}A|B" runs from
    // 10,000,000 to 20,000,000 (1 s to 2 s) with "A" and "B" on separate lines. Lines missing
    // either frame are dropped.
    out.AddLine(ReplaceAll(line, "|", kCrLf), start * 400'000, stop * 400'000);
  }
}

void ParseSubViewer(TTextStream& in, TSubtitleStream& out) {
  int64_t start = -1, stop = -1;
  while (!in.Eof()) {
    const std::string line = in.ReadLine();
    // A line is text only when the line before held both times. Every line, text included, is then
    // parsed for times; header and text lines give -1, so the line after them adds nothing.
    if (start >= 0 && stop >= 0)
      out.AddLine(ReplaceAll(line, "[br]", kCrLf), start, stop);
    // Layout "00:00:01.00,00:00:02.00": the start takes characters 1–11, a comma sits at 12, and
    // the stop takes 13–23.
    start = SubViewerTime(Part(line, 1, 11));
    stop = SubViewerTime(Part(line, 13, 11));
  }
}

void ParseSubRip(TTextStream& in, TSubtitleStream& out) {
  std::string buffer;
  int64_t start = 0, stop = 0;
  bool added = true; // whether the buffer's block has been added once
  while (!in.Eof()) {
    const std::string line = in.ReadLine();
    if (!line.empty())
      buffer += line + kCrLf;
    // The timing line resets the buffer, which drops the block number and the timing line just
    // appended to it, so only the text lines that follow are collected.
    if (const size_t arrow = line.find("-->"); arrow != std::string::npos) {
      const size_t p = arrow + 1;
      // p is the 1-based position of the arrow, so the start field ends two characters before it.
      // In "00:00:01,000 --> 00:00:02,500" the arrow is at 14, the start is characters 1–12 and
      // the stop starts at 18. An arrow at the very front gives no start field and so 0.
      start = SubRipTime(p >= 2 ? Part(line, 1, p - 2) : std::string_view());
      stop = SubRipTime(Part(line, p + 4, 12));
      buffer.clear();
      added = false;
    }
    // A blank line ends the block. The buffer is not cleared here, so the next block's number line
    // is appended to it until that block's timing line clears it.
    if (line.empty() && !buffer.empty()) {
      out.AddLine(buffer, start, stop);
      added = true;
    }
  }
  // The last block of a file that does not end with a blank line.
  if (!added && !buffer.empty())
    out.AddLine(buffer, start, stop);
}

// Field `index` (from 0) of a comma-separated Dialogue line; field 9 runs to the end.
std::string_view SsaField(std::string_view line, int index) {
  // With fewer commas than asked for, the rest of the line is returned.
  for (int i = 0; i < index; ++i) {
    const size_t comma = line.find(',');
    if (comma == std::string_view::npos)
      break;
    line.remove_prefix(comma + 1);
  }
  // Only the text field may hold commas of its own: "Dialogue:
  // 0,0:00:01.00,0:00:02.50,Default,,0,0,0,,Hi, you" gives field 1 "0:00:01.00" and field 9 "Hi,
  // you".
  if (index < 9)
    line = line.substr(0, line.find(','));
  return line;
}

std::string SsaText(std::string_view text) {
  std::string plain;
  for (size_t i = 0; i < text.size(); ++i) {
    // Override blocks in braces are dropped, and an unclosed '{' drops the rest of the text.
    if (text[i] == '{') {
      const size_t close = text.find('}', i);
      if (close == std::string_view::npos)
        break;
      i = close;
      continue;
    }
    plain += text[i];
  }
  return ReplaceAll(plain, "\\n", kCrLf, true);
}

void ParseSsa(TTextStream& in, TSubtitleStream& out) {
  while (!in.Eof()) {
    const std::string line = in.ReadLine();
    // compare is nonzero for lines shorter than 8 characters too, so those lines are skipped along
    // with every line that does not begin with "Dialogue" in that exact case.
    if (line.compare(0, 8, "Dialogue") != 0)
      continue;
    out.AddLine(SsaText(SsaField(line, 9)), SsaTime(SsaField(line, 1)), SsaTime(SsaField(line, 2)));
  }
}

} // namespace

// Each function passes its layout's field positions to Clock. SubRip counts milliseconds (×10,000)
// and the others count hundredths (×100,000), so all end in 100 ns units.
int64_t SubViewerTime(std::string_view f) { return Clock(f, 1, 2, 4, 7, 10, 2, 100, 100'000).value_or(-1); }
int64_t SubRipTime(std::string_view f) { return Clock(f, 1, 2, 4, 7, 10, 3, 1000, 10'000).value_or(0); }
int64_t SsaTime(std::string_view f) { return Clock(f, 1, 1, 3, 6, 9, 2, 100, 100'000).value_or(-1); }

void TSubtitleStream::LoadFromFile(const std::string& path) {
  Log("+TSubtitleStream.LoadFromFile(" + path + ")");
  TFileStream file(path);
  LoadFromStream(file);
  const size_t slash = path.rfind('/');
  // Clear inside LoadFromStream empties fileName_, so the name can only be set after loading; it
  // is whatever follows the last '/'.
  fileName_ = slash == std::string::npos ? path : path.substr(slash + 1);
  Log("-TSubtitleStream.LoadFromFile");
}

void TSubtitleStream::LoadFromStream(TStream& stream) {
  Clear();
  TCachedStream cached(stream, 16384, 2);
  TTextStream in(cached);
  const int64_t begin = cached.Position();
  // A UTF-8 byte-order mark is not part of the first line.
  int64_t start = begin;
  char bom[3] = {};
  const int64_t marked = cached.Read(bom, 3);
  if (marked == 3 && bom[0] == '\xEF' && bom[1] == '\xBB' && bom[2] == '\xBF')
    start = begin + 3;
  // UTF-16 text (marked in either byte order) is read as its UTF-8 form, which has no such mark.
  if (marked >= 2 && ((bom[0] == '\xFF' && bom[1] == '\xFE') || (bom[0] == '\xFE' && bom[1] == '\xFF'))) {
    // The two mark bytes are skipped and the rest, up to kMaxUtf16Bytes, is read into memory; FE
    // FF selects big-endian for Utf16ToUtf8. A file too large leaves no entries and the format
    // "Unknown".
    cached.SetPosition(begin + 2);
    std::string units;
    char block[65536];
    for (int64_t got; (got = cached.Read(block, sizeof block)) > 0;) {
      if (units.size() + static_cast<size_t>(got) > kMaxUtf16Bytes) {
        Log("Subtitles: a UTF-16 file larger than " + std::to_string(kMaxUtf16Bytes >> 20) + " MiB is not read");
        format_ = "Unknown";
        return;
      }
      units.append(block, static_cast<size_t>(got));
    }
    TMemoryStream text(Utf16ToUtf8(reinterpret_cast<const uint8_t*>(units.data()), units.size(), bom[0] == '\xFE'));
    LoadFromStream(text);
    return;
  }
  if (guessCodePage_) {
    cached.SetPosition(start);
    std::string bytes;
    char block[65536];
    // The loop stops once the buffer passes the limit, and such a file is then parsed as raw
    // bytes. Valid UTF-8, and text whose guess fails, are also parsed raw.
    for (int64_t got; bytes.size() <= kMaxGuessedBytes && (got = cached.Read(block, sizeof block)) > 0;)
      bytes.append(block, static_cast<size_t>(got));
    if (bytes.size() <= kMaxGuessedBytes && !IsValidUtf8(bytes))
      if (std::optional<std::string> text = GuessedToUtf8(bytes)) {
        Log("Subtitles: read as " + GuessEncoding(bytes));
        TMemoryStream converted(*text);
        // Guessing is switched off for the recursive call so the converted text is not guessed
        // again, then restored for later loads.
        guessCodePage_ = false; // UTF-8 now
        LoadFromStream(converted);
        guessCodePage_ = true;
        return;
      }
  }
  // The first line decides the format; the position is rewound so that the chosen parser reads
  // that line again.
  cached.SetPosition(start);
  const std::string first = in.ReadLine();
  cached.SetPosition(start);
  if (StartsWithNoCase(first, "{")) {
    format_ = "SubV10(MicroDVD)";
    ParseMicroDvd(in, *this);
  } else if (StartsWithNoCase(first, "[INF")) {
    format_ = "SubV20";
    ParseSubViewer(in, *this);
  } else if (!Trim(first).empty() && Int32(Trim(first))) {
    format_ = "SubRip";
    ParseSubRip(in, *this);
  } else if (StartsWithNoCase(first, "<SAMI>")) {
    // SAMI is named but no parser runs, so such a stream stays empty.
    format_ = "SAMI";
  } else if (StartsWithNoCase(first, "[Script")) {
    format_ = "SSA";
    ParseSsa(in, *this);
  } else {
    format_ = "Unknown";
  }
}

void TSubtitleStream::Clear() {
  lines_.clear();
  format_.clear();
  fileName_.clear();
  current_ = -1;
}

void TSubtitleStream::AddLine(std::string text, int64_t start, int64_t stop) {
  lines_.push_back(TSubtitle{start, stop, std::move(text)});
}

bool TSubtitleStream::MergeLine(std::string text, int64_t start, int64_t stop) {
  if (lines_.size() >= kMaxLines)
    return false;
  // lower_bound assumes lines_ is sorted by Start. That holds when entries come only through
  // MergeLine; after AddLine it holds only if the file itself is in order.
  auto first =
      std::lower_bound(lines_.begin(), lines_.end(), start, [](const TSubtitle& l, int64_t t) { return l.Start < t; });
  auto last = first;
  // The run of entries with the same start is searched for an exact duplicate, and the new entry
  // goes after that run: with starts 10, 20, 20, 30, a new 20 is inserted before the 30.
  for (; last != lines_.end() && last->Start == start; ++last)
    if (last->Stop == stop && last->Text == text)
      return false;
  lines_.insert(last, TSubtitle{start, stop, std::move(text)});
  return true;
}

std::string TSubtitleStream::FindLine(int64_t time) {
  std::string text;
  current_ = -1;
  // Every entry is checked, so the last one due in vector order wins and CurrentIndex points at
  // it; each call is linear in Count.
  for (size_t i = 0; i < lines_.size(); ++i)
    if (lines_[i].Start <= time && time <= lines_[i].Stop) {
      current_ = static_cast<int>(i);
      text = lines_[i].Text;
    }
  return text;
}

} // namespace zv
