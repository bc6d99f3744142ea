// Playlist files: the program's own, and the formats of other players.
#include "playlist/playlist.h"
#include "playlist/playlist_parts.h"

#include "core/atomic_file.h"
#include "core/format.h"
#include "core/session_log.h"
#include "core/stream.h"
#include "core/text_codec.h"
#include "core/text_util.h"
#include "filters/cached_file.h"
#include "prefs/media_store.h"
#include "prefs/xml_tree.h"

#include <algorithm>
#include <filesystem>
#include <limits>

namespace zv {
namespace fs = std::filesystem;

namespace {

// The folder of a playlist file, with a trailing "/": the base of the names it holds.
std::string ListFolder(const std::string& file) { return fs::path(AbsolutePath(file)).parent_path().string() + "/"; }

// A title or bookmark name as one line of a playlist file: a line break in it would start lines
// of its own, which the next reading takes for entries.
std::string OneLine(std::string text) {
  std::replace_if(
      text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
  return text;
}

// A name holding a line break cannot be written to a file of lines at all.
bool Storable(const TPlayEntry& e, const char* scope) {
  if (e.FileName.find_first_of("\r\n") == std::string::npos)
    return true;
  Log(std::string("!") + scope + ": a name with a line break cannot be stored: " + OneLine(e.FileName));
  return false;
}

// The lines of a playlist file, whatever its line ends (the last one without an end too), as
// UTF-8: ".m3u8" files are UTF-8, others UTF-8 when they are valid UTF-8 and Windows-1252
// otherwise. A byte-order mark is dropped. False when the file cannot be read.
bool ReadListLines(const std::string& file, bool utf8, std::vector<std::string>& lines) {
  std::string bytes;
  try {
    bytes = ReadThroughCache(file, 16384, 4);
  } catch (const std::exception&) {
    return false;
  }
  std::string_view body = StripUtf8Bom(bytes);
  std::string text = utf8 || IsValidUtf8(body) ? std::string(body) : CodePageToUtf8(body, 1252);
  size_t i = 0;
  while (i < text.size()) {
    size_t end = text.find_first_of("\r\n", i);
    if (end == std::string::npos)
      end = text.size();
    lines.push_back(std::string(Trim(std::string_view(text).substr(i, end - i))));
    if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n')
      ++end;
    i = end + 1;
  }
  return true;
}

// "file:///home/a%20b.mp3" as the file name it means.
std::string FileUriToPath(const std::string& uri) {
  std::string rest = uri.substr(7); // after "file://"
  if (!rest.empty() && rest[0] != '/') {
    size_t slash = rest.find('/'); // a host name ("localhost") before the path
    rest = slash == std::string::npos ? std::string() : rest.substr(slash);
  }
  std::string out;
  for (size_t i = 0; i < rest.size(); ++i) {
    auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    if (rest[i] == '%' && i + 2 < rest.size() && hex(rest[i + 1]) && hex(rest[i + 2])) {
      out += static_cast<char>(std::stoi(rest.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += rest[i];
    }
  }
  return out;
}

// A length in whole seconds read from a list as a duration (100 ns); -1 for lengths that are not
// positive or are too large to be real.
int64_t SecondsToDuration(int64_t seconds) {
  constexpr int64_t kLongest = std::numeric_limits<int64_t>::max() / 10'000'000;
  return seconds > 0 && seconds <= kLongest ? seconds * 10'000'000 : -1;
}

// Whole seconds of a duration; -1 when it is not known.
int64_t WholeSeconds(int64_t duration) { return duration < 0 ? -1 : duration / 10'000'000; }

} // namespace

// ---------------------------------------------------------------------------------------------
// The program's own playlist file

void TPlayList::AddFromZVP(const std::string& file) {
  TLogScope scope("TPlayList.AddFromZVP");
  BeginUpdate();
  ++adding_;
  std::string text;
  try {
    text = ReadThroughCache(file, 16384, 4);
  } catch (const std::exception&) {
    text.clear(); // a missing or unreadable file adds nothing
  }
  {
    std::string folder = ListFolder(file);
    TPlayEntry* added = nullptr;
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos)
        end = text.size();
      std::string line(text, start, end - start);
      start = end + 1;
      std::erase(line, '\r');
      auto blank = [](unsigned char c) { return c <= ' '; };
      while (!line.empty() && blank(static_cast<unsigned char>(line.back())))
        line.pop_back();
      size_t first = 0;
      while (first < line.size() && blank(static_cast<unsigned char>(line[first])))
        ++first;
      line.erase(0, first);
      if (line.empty())
        continue;
      if (line[0] != '>') {
        added = AddListed(line, folder);
        continue;
      }
      // Title and bookmark lines belong to the entry their file line added; after a refused
      // doublet they are dropped.
      if (!added || line.size() < 2)
        continue;
      TPlayEntry& last = *added;
      if (line[1] == 'N') {
        last.Title = CopyFrom(line, 4);
      } else if (line[1] == 'B') {
        std::string t = CopyStr(line, 4, 12);
        auto num = [&](int64_t from, int64_t count) { return StrToInt64Strict(CopyStr(t, from, count)); };
        auto h = num(1, 2), m = num(4, 2), s = num(7, 2), ms = num(10, 3);
        int64_t position = (h && m && s && ms) ? ((*h * 3600 + *m * 60 + *s) * 1000 + *ms) * 10'000 : 0;
        AddBookmark(Count() - 1, CopyFrom(line, 17), position);
      }
    }
  }
  --adding_;
  EndUpdate();
  if (!adding_)
    host_.AddingFinished();
}

void TPlayList::SaveToZVP(const std::string& file) {
  std::string base = ListFolder(file);
  std::string out;
  for (const auto& e : entries_) {
    if (!Storable(*e, "TPlayList.SaveToZVP"))
      continue;
    // Entries in the playlist's folder or below it are stored relative to it, so the two can move
    // together. File names differ by case on this system, so the folder must match exactly.
    if (e->FileName.size() > base.size() && e->FileName.compare(0, base.size(), base) == 0)
      out += e->FileName.substr(base.size());
    else
      out += e->FileName;
    out += "\r\n>N " + OneLine(e->Title) + "\r\n";
    for (const TBookMark& b : e->Bookmarks)
      out += ">B " + BookmarkTime(b.Position) + " " + OneLine(b.Name) + "\r\n";
    out += "\r\n";
  }
  try {
    WriteFileAtomic(file, out);
  } catch (const std::exception& ex) {
    Log(std::string("!TPlayList.SaveToZVP: ") + ex.what());
  }
}

TPlayEntry* TPlayList::AddListed(std::string name, const std::string& folder) {
  if (StartsText("file://", name))
    name = FileUriToPath(name);
  if (name.empty())
    return nullptr;
  if (!IsStreamName(name) && name[0] != '/')
    name = folder + name;
  int before = Count();
  AddFile(name);
  return Count() > before ? entries_.back().get() : nullptr;
}

void TPlayList::AddFromM3U(const std::string& file) {
  TLogScope scope("TPlayList.AddFromM3U(" + file + ")");
  std::vector<std::string> lines;
  if (!ReadListLines(file, EndsText(".m3u8", file), lines))
    return;
  std::string folder = ListFolder(file);
  BeginUpdate();
  // With the "#EXTM3U" header, "#EXTINF:<seconds>,<title>" describes the next file line; without
  // it the file is a plain list. Other lines starting with "#" are comments either way.
  bool extended = !lines.empty() && lines.front() == "#EXTM3U";
  bool described = false;
  int64_t duration = -1;
  std::string title;
  for (const std::string& line : lines) {
    if (line.empty())
      continue;
    if (extended && StartsText("#EXTINF:", line)) {
      size_t comma = line.find(',');
      std::string length = line.substr(8, comma == std::string::npos ? std::string::npos : comma - 8);
      duration = SecondsToDuration(StrToInt64Strict(std::string(Trim(length))).value_or(-1));
      title = comma == std::string::npos ? std::string() : std::string(Trim(line.substr(comma + 1)));
      described = true;
      continue;
    }
    if (line[0] == '#')
      continue;
    TPlayEntry* e = AddListed(line, folder);
    if (e && described) {
      if (!title.empty())
        e->Title = title;
      if (duration > 0)
        e->Duration = duration;
    }
    described = false;
  }
  EndUpdate();
}

void TPlayList::AddFromPLS(const std::string& file) {
  std::vector<std::string> lines;
  if (!ReadListLines(file, false, lines))
    return;
  std::string folder = ListFolder(file);
  BeginUpdate();
  TPlayEntry* last = nullptr; // the entry the latest file line added
  for (const std::string& line : lines) {
    size_t eq = line.find('=');
    if (line.empty() || eq == std::string::npos)
      continue;
    std::string value(Trim(line.substr(eq + 1)));
    if (StartsText("FILE", line)) {
      last = AddListed(value, folder);
    } else if (StartsText("TITLE", line)) {
      if (last)
        last->Title = value;
    } else if (StartsText("LENGTH", line)) {
      int64_t duration = SecondsToDuration(StrToInt64Strict(value).value_or(-1));
      if (last && duration > 0)
        last->Duration = duration;
    }
  }
  EndUpdate();
}

void TPlayList::AddFromLST(const std::string& file) {
  std::vector<std::string> lines;
  if (!ReadListLines(file, false, lines))
    return;
  std::string folder = ListFolder(file);
  BeginUpdate();
  for (const std::string& line : lines)
    if (!line.empty())
      AddListed(line, folder);
  EndUpdate();
}

bool TPlayList::AddFromASX(const std::string& file) {
  std::string bytes;
  try {
    bytes = ReadThroughCache(file, 16384, 4);
  } catch (const std::exception&) {
    return true; // nothing to read, as for the other lists
  }
  TXMLTree doc;
  doc.LoadFromString(bytes);
  if (!doc.Root())
    return false;
  std::string folder = ListFolder(file);
  BeginUpdate();
  for (const auto& entry : doc.Root()->Children()) {
    if (!SameText(entry->Name(), "ENTRY"))
      continue;
    for (const auto& ref : entry->Children()) {
      if (!SameText(ref->Name(), "REF"))
        continue;
      for (const TXMLAttr& a : ref->Attributes())
        if (SameText(a.name, "HREF") && !a.value.empty())
          AddListed(a.value, folder);
      break; // the first REF of an entry only
    }
  }
  EndUpdate();
  return true;
}

void TPlayList::SaveToM3U(const std::string& file) {
  std::string out = "#EXTM3U\r\n";
  for (const auto& e : entries_) {
    if (!Storable(*e, "TPlayList.SaveToM3U"))
      continue;
    // A length that cannot be measured stays unknown (-1), never 0.
    int64_t measured = host_.MeasureDuration(e->FileName);
    if (measured >= 0)
      e->Duration = measured;
    out += Format("#EXTINF:%d,", WholeSeconds(e->Duration)) + OneLine(e->Title) + "\r\n" + e->FileName + "\r\n";
  }
  try {
    WriteFileAtomic(file, out);
  } catch (const std::exception& ex) {
    Log(std::string("!TPlayList.SaveToM3U: ") + ex.what());
  }
}

void TPlayList::SaveToPLS(const std::string& file) {
  std::string out = "[playlist]\r\n";
  int n = 0;
  for (const auto& e : entries_) {
    if (!Storable(*e, "TPlayList.SaveToPLS"))
      continue;
    int64_t measured = host_.MeasureDuration(e->FileName);
    if (measured >= 0)
      e->Duration = measured;
    ++n; // other players count from 1
    out += Format("File%d=", n) + e->FileName + "\r\n";
    out += Format("Title%d=", n) + OneLine(e->Title) + "\r\n";
    out += Format("Length%d=%d\r\n", n, WholeSeconds(e->Duration));
  }
  out += Format("NumberOfEntries=%d\r\nVersion=2\r\n", n);
  try {
    WriteFileAtomic(file, out);
  } catch (const std::exception& ex) {
    Log(std::string("!TPlayList.SaveToPLS: ") + ex.what());
  }
}

} // namespace zv
