/*
 * Holds the ordered play list as owned entries, with names_ counting each stored file name so
 * doublets can be found and counts dropped on removal. Each edit here ends in Changed, which
 * always tells the host whether the list has entries but fires onChange only outside
 * BeginUpdate/EndUpdate, so a batch add yields one notice at EndUpdate. Adding runs from AddList
 * through folders, playlist files or AddWithSimilar down to AddFile. adding_ counts nested adds,
 * AddFile lets the host process events so stopAdding_ can be raised mid-way, and AddingFinished is
 * sent only when the outermost add returns.
 */
#include "playlist/playlist.h"
#include "playlist/playlist_parts.h"
#include "prefs/pref_read.h"

#include "core/format.h"
#include "core/session_log.h"
#include "core/stream.h"
#include "core/text_util.h"
#include "filters/cached_file.h"
#include "prefs/media_store.h"

#include <algorithm>
#include <filesystem>

namespace zv {
namespace fs = std::filesystem;

namespace {

// "film" from "/media/film.avi".
std::string BaseName(const std::string& path) { return fs::path(path).stem().string(); }

std::string Extension(const std::string& path) {
  std::string ext = fs::path(path).extension().string();
  // Without the leading dot: "film.avi" gives "avi", and a name without an extension gives an
  // empty string.
  return ext.empty() ? ext : ext.substr(1);
}

} // namespace

std::string AbsolutePath(const std::string& name) {
  std::error_code ec;
  fs::path p = fs::absolute(fs::path(name), ec);
  // If the path cannot be made absolute the name is kept as given; otherwise "." and ".." parts
  // are resolved lexically, not through the file system.
  if (ec)
    return name;
  return p.lexically_normal().string();
}

// ---------------------------------------------------------------------------------------------
// The list

TPlayList::TPlayList(IPrefs& prefs, IPlaylistHost& host, TMediaCache* cache)
    : prefs_(prefs), host_(host), cache_(cache) {}

TPlayList::~TPlayList() {
  *alive_ = false;
  player_.reset();
}

int TPlayList::CurrentIndex() const {
  // The first entry flagged Current wins; -1 when none is.
  for (size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i]->Current)
      return static_cast<int>(i);
  return -1;
}

void TPlayList::SetCurrent(int index) {
  // All flags are cleared first, so at most one entry is current; an index out of range leaves
  // none current.
  for (auto& e : entries_)
    e->Current = false;
  if (index >= 0 && index < Count())
    entries_[static_cast<size_t>(index)]->Current = true;
}

std::string TPlayList::CurrentTitle() const {
  int i = CurrentIndex();
  return i < 0 ? std::string() : Items(i).Title;
}

void TPlayList::EndUpdate() {
  --updateDepth_;
  Changed();
}

void TPlayList::Changed() {
  // The host hears of every change, even inside an update; only onChange waits for depth 0.
  host_.ListHasEntries(Count() > 0);
  if (updateDepth_ <= 0 && onChange)
    onChange();
}

void TPlayList::Unindex(const TPlayEntry& e) {
  auto it = names_.find(e.FileName);
  // The count is dropped and the name forgotten at zero, so a name stays indexed while any entry
  // still has it.
  if (it != names_.end() && --it->second <= 0)
    names_.erase(it);
}

bool TPlayList::Repeat() { return PrefBool(&prefs_, "PlayList.Repeat"); }

std::string TPlayList::FileTypeOf(const std::string& path) { return host_.FileType(Extension(path)); }

// ---------------------------------------------------------------------------------------------
// Adding

void TPlayList::AddFile(const std::string& name) {
  if (stopAdding_)
    return;
  ++adding_;
  // adding_ is raised while the host processes events; stopAdding_ is checked again because those
  // events may have set it.
  host_.ProcessEvents();
  --adding_;
  if (stopAdding_)
    return;
  if (!PrefBool(&prefs_, "Playlist.AddDoublet") && names_.count(name))
    return;
  auto e = std::make_unique<TPlayEntry>();
  bool stream = IsStreamName(name);
  // Stream names are stored as given and files by absolute path, the form in which names_ and the
  // cache are keyed.
  e->FileName = stream ? name : AbsolutePath(name);
  if (!stream && cache_)
    if (const std::optional<int64_t> known = cache_->Duration(e->FileName))
      e->Duration = *known;
  // Extensions are compared in upper case with the dot, so "song.flac" matches ".FLAC".
  static const char* const kTagged[] = {".MP1", ".MP2", ".MP3", ".WAV", ".OGG", ".MPC", ".APE", ".AAC", ".FLAC"};
  std::string ext = UpperCase(fs::path(name).extension().string());
  bool tagged = !stream && PrefBool(&prefs_, "PlayList.GetNamesFromFileTags") &&
                std::any_of(std::begin(kTagged), std::end(kTagged), [&](const char* t) { return ext == t; });
  if (tagged) {
    std::string artist, title;
    int64_t duration = -1;
    host_.ReadTags(e->FileName, artist, title, duration);
    std::string separator = prefs_.GetString("PlayList.Separator");
    // Artist "A", title "T" and separator " - " give "A - T"; one of them alone is used as is, and
    // with neither the file's base name is used.
    if (!artist.empty() && !title.empty())
      e->Title = artist + separator + title;
    else if (!artist.empty() || !title.empty())
      e->Title = artist.empty() ? title : artist;
    else
      e->Title = BaseName(e->FileName);
    // The tag duration only fills in when the cache gave none.
    if (PrefBool(&prefs_, "PlayList.ShowDuration") && e->Duration == -1)
      e->Duration = duration;
  } else {
    e->Title = stream ? name : BaseName(e->FileName);
  }
  ++names_[e->FileName];
  Log("PlayList.AddFile(" + e->FileName + ")");
  entries_.push_back(std::move(e));
  Changed();
}

void TPlayList::AddFolderItems(const std::string& folder, bool recursive,
                               const std::function<void(const std::string&)>& add) {
  // The folder's own order is hash order on this system: an album would play shuffled and a split
  // film part 3 first. Names are taken in the order people expect.
  std::vector<fs::directory_entry> items;
  std::error_code ec;
  fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
  // An error opening or stepping through the folder ends the listing with what was read so far.
  for (; !ec && it != fs::directory_iterator(); it.increment(ec))
    items.push_back(*it);
  std::sort(items.begin(), items.end(), [](const fs::directory_entry& a, const fs::directory_entry& b) {
    return NaturalLess(a.path().filename().string(), b.path().filename().string());
  });
  for (const fs::directory_entry& item : items) {
    if (stopAdding_)
      return;
    std::error_code sec;
    // Links to folders are not followed: a link back up the tree would never end.
    if (item.is_symlink(sec)) {
      // is_regular_file follows the link, so only links to files are added.
      if (item.is_regular_file(sec))
        add(item.path().string());
      continue;
    }
    if (item.is_directory(sec)) {
      if (recursive)
        AddFolderItems(item.path().string(), true, add);
    } else {
      add(item.path().string());
    }
  }
}

void TPlayList::AddFolder(const std::string& path) {
  TLogScope scope("TPlayList.AddFolder(" + path + ")");
  BeginUpdate();
  ++adding_;
  AddFolderItems(path, true, [this](const std::string& file) {
    std::string type = FileTypeOf(file);
    // Only files the host types as audio or video are taken.
    if (type == "A" || type == "V")
      AddFile(file);
  });
  --adding_;
  EndUpdate();
  // Nested adds leave the finishing notice to the outermost one.
  if (!adding_)
    host_.AddingFinished();
}

void TPlayList::AddList(const std::vector<std::string>& names) {
  BeginUpdate();
  ++adding_;
  for (const std::string& raw : names) {
    if (stopAdding_)
      break;
    std::string name = IsStreamName(raw) ? raw : AbsolutePath(raw);
    std::error_code ec;
    if (!IsStreamName(name) && fs::is_directory(name, ec)) {
      std::string folder = name;
      if (folder.back() != '/')
        folder += '/';
      // A DVD folder is added as its VIDEO_TS.IFO alone, and other folders by their files.
      if (fs::exists(folder + "VIDEO_TS/VIDEO_TS.IFO", ec))
        AddFile(folder + "VIDEO_TS/VIDEO_TS.IFO");
      else
        AddFolder(folder);
      continue;
    }
    std::string ext = UpperCase(fs::path(name).extension().string());
    bool listed = true; // read as a list rather than played
    if (ext == ".ZVP")
      AddFromZVP(name);
    else if (ext == ".M3U" || ext == ".M3U8")
      AddFromM3U(name);
    else if (ext == ".PLS")
      AddFromPLS(name);
    else if (ext == ".LST")
      AddFromLST(name);
    else if (ext == ".ASX" || ext == ".WAX" || ext == ".WVX" || ext == ".WMX")
      listed = AddFromASX(name);
    else
      listed = false;
    // When the ASX reader returns false, the file is played like any other.
    if (listed)
      continue;
    // Only a single opened name brings its similar neighbours along.
    if (names.size() == 1)
      AddWithSimilar(name);
    else
      AddFile(name);
  }
  --adding_;
  EndUpdate();
  if (!adding_)
    host_.AddingFinished();
}

std::string TPlayList::NormalizeName(std::string text) {
  for (;;) {
    size_t open = text.find('[');
    if (open == std::string::npos)
      break;
    size_t close = text.find(']', open + 1);
    if (close == std::string::npos) {
      text.erase(open); // an unclosed bracket takes the rest of the name with it: "a[b" gives "a"
      break;
    }
    text.erase(open, close - open + 1);
  }
  // Then spaces, dashes and underscores go: "Show [720p] - Part_1.avi" becomes "ShowPart1.avi".
  std::erase_if(text, [](char c) { return c == ' ' || c == '-' || c == '_'; });
  return text;
}

void TPlayList::AddWithSimilar(const std::string& name) {
  // Audio files, or a disabled preference, add just the one file.
  if (!PrefBool(&prefs_, "OnOpen.SearchForSimilarFiles") || FileTypeOf(name) == "A") {
    AddFile(name);
    return;
  }
  fs::path file(AbsolutePath(name));
  std::string folder = file.parent_path().string();
  std::string opened = file.filename().string();
  // The key is the first four characters of the normalized name, e.g. "Show" for the name above.
  std::string key = NormalizeName(opened).substr(0, 4);
  BeginUpdate();
  ++adding_;
  int k = -1;
  bool met = false;
  AddFolderItems(folder, false, [&](const std::string& item) {
    if (FileTypeOf(item) != "V")
      return;
    std::string itemName = fs::path(item).filename().string();
    if (NormalizeName(itemName).substr(0, 4) != key)
      return;
    AddFile(item);
    // k counts matches up to and including the opened file: with matches a, b (opened), c it ends
    // at 1.
    if (!met)
      ++k;
    if (itemName == opened)
      met = true;
  });
  --adding_;
  EndUpdate();
  // The current entry is only set when none is current yet.
  if (CurrentIndex() < 0)
    SetCurrent(k);
  if (!adding_)
    host_.AddingFinished();
}

// ---------------------------------------------------------------------------------------------
// Editing

void TPlayList::Clear() {
  Log("PlayList.Clear");
  entries_.clear();
  names_.clear();
  Changed();
}

void TPlayList::Delete(int index) {
  if (index < 0 || index >= Count())
    return;
  Unindex(Items(index));
  entries_.erase(entries_.begin() + index);
  Changed();
}

void TPlayList::DeleteMany(std::vector<int> indices) {
  std::sort(indices.begin(), indices.end());
  // Duplicates are dropped so each entry is unindexed once; out-of-range indices are ignored, and
  // with none valid nothing changes.
  indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
  std::vector<bool> drop(entries_.size(), false);
  bool any = false;
  for (int i : indices)
    if (i >= 0 && i < Count()) {
      drop[static_cast<size_t>(i)] = true;
      Unindex(Items(i));
      any = true;
    }
  if (!any)
    return;
  // One pass over the list, however many entries go.
  size_t kept = 0;
  for (size_t i = 0; i < entries_.size(); ++i)
    if (!drop[i])
      entries_[kept++] = std::move(entries_[i]);
  entries_.resize(kept);
  Changed();
}

void TPlayList::Move(int from, int to) {
  if (from < 0 || from >= Count() || to < 0 || to >= Count() || from == to)
    return;
  auto e = std::move(entries_[static_cast<size_t>(from)]);
  entries_.erase(entries_.begin() + from);
  // to is the final position: Move(0, 2) on a, b, c gives b, c, a.
  entries_.insert(entries_.begin() + to, std::move(e));
  Changed();
}

void TPlayList::MoveSelected(int delta) {
  const int n = Count();
  std::vector<bool> target(entries_.size(), false);
  std::vector<std::unique_ptr<TPlayEntry>> selected, others;
  for (int i = 0; i < n; ++i) {
    if (!entries_[static_cast<size_t>(i)]->Selected)
      continue;
    // If any selected entry would leave the list, nothing moves.
    if (i + delta < 0 || i + delta >= n)
      return;
    target[static_cast<size_t>(i + delta)] = true;
  }
  if (delta == 0)
    return;
  for (auto& e : entries_)
    (e->Selected ? selected : others).push_back(std::move(e));
  size_t s = 0, o = 0;
  for (size_t i = 0; i < entries_.size(); ++i)
    entries_[i] = std::move(target[i] ? selected[s++] : others[o++]);
  Changed();
}

void TPlayList::Reverse() {
  std::reverse(entries_.begin(), entries_.end());
  Changed();
}

void TPlayList::SortByFullPath() {
  // std::sort is not stable, so entries with equal keys may change order; the comparison is
  // bytewise.
  std::sort(entries_.begin(), entries_.end(), [](const auto& a, const auto& b) { return a->FileName < b->FileName; });
  Changed();
}

void TPlayList::SortByTitle() {
  std::sort(entries_.begin(), entries_.end(), [](const auto& a, const auto& b) { return a->Title < b->Title; });
  Changed();
}

void TPlayList::SortByFileName() {
  auto last = [](const std::string& s) {
    // The key is the name after the last '/' or ':'.
    size_t p = s.find_last_of("/:");
    return p == std::string::npos ? std::string_view(s) : std::string_view(s).substr(p + 1);
  };
  std::sort(entries_.begin(), entries_.end(),
            [&](const auto& a, const auto& b) { return last(a->FileName) < last(b->FileName); });
  Changed();
}

// ---------------------------------------------------------------------------------------------
// Bookmarks and durations

void TPlayList::AddBookmark(int entry, const std::string& name, int64_t position) {
  if (entry < 0 || entry >= Count())
    return;
  auto& marks = Items(entry).Bookmarks;
  // upper_bound keeps the marks sorted by position, placing a new one after others at the same
  // position; no Changed is sent here, and AddBookmarkAtPlayPosition sends it.
  auto at = std::upper_bound(marks.begin(), marks.end(), position,
                             [](int64_t p, const TBookMark& m) { return p < m.Position; });
  marks.insert(at, TBookMark{position, name, false});
}

void TPlayList::DeleteBookmark(int entry, int bookmark) {
  if (entry < 0 || entry >= Count())
    return;
  auto& marks = Items(entry).Bookmarks;
  if (bookmark < 0 || bookmark >= static_cast<int>(marks.size()))
    return;
  marks.erase(marks.begin() + bookmark);
  Changed();
}

std::string TPlayList::BookmarkTime(int64_t p) {
  // p counts 100 ns units: 36 000 000 000 per hour, 600 000 000 per minute, 10 000 000 per second
  // and 10 000 per millisecond, so p = 37 234 560 000 gives "01:02:03.456".
  return Format("%.2d:%.2d:%.2d.%.3d", p / 36'000'000'000LL, (p % 36'000'000'000LL) / 600'000'000,
                (p % 600'000'000) / 10'000'000, (p % 10'000'000) / 10'000);
}

void TPlayList::AddBookmarkAtPlayPosition() {
  int current = CurrentIndex();
  if (current < 0 || !player_)
    return;
  int64_t p = player_->GetPosition();
  // The name keeps only hh:mm:ss, e.g. "[ 01:02:03 ]".
  AddBookmark(current, "[ " + BookmarkTime(p).substr(0, 8) + " ]", p);
  Changed();
}

void TPlayList::SetDuration(const std::string& fileName, int64_t duration) {
  // Normalized as in AddFile so the name matches the stored entries; every entry with that file
  // gets the duration.
  std::string path = IsStreamName(fileName) ? fileName : AbsolutePath(fileName);
  if (cache_)
    cache_->SetDuration(path, duration);
  for (auto& e : entries_)
    if (SameText(e->FileName, path))
      e->Duration = duration;
  Changed();
}

int64_t TPlayList::TotalDuration() const {
  // Known durations are summed onto a start of 1, and the total is negated if any entry's duration
  // is negative: 10, 20 and one unknown give -31.
  int64_t sum = 1;
  bool unknown = false;
  for (const auto& e : entries_) {
    if (e->Duration >= 0)
      sum += e->Duration;
    else
      unknown = true;
  }
  return unknown ? -sum : sum;
}

} // namespace zv
