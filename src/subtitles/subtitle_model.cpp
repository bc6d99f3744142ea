/*
 * Runs two subtitle streams, each a TSubStreamModel. While a stream is loaded it registers its own
 * "App.Subs.<part><index>" models, and it maps playback time into its lines. TSubtitlesModel owns
 * both streams. It fills them from a chosen file, from files found beside the media or under a
 * preference folder, or from embedded tracks whose cues it keeps per track, so a track shown later
 * gets every line already received. Load and LoadTrack each Unload first and Register last.
 * Vertical positions are written back to the preferences on destruction.
 */
#include "subtitles/subtitle_model.h"
#include "prefs/pref_read.h"
#include "subtitles/cue_text.h"

#include "commands/model_manager.h"
#include "core/error.h"
#include "core/prefs_access.h"
#include "core/session_log.h"
#include "core/text_util.h"
#include "skin/language_manager.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>

namespace zv {

namespace fs = std::filesystem;

namespace {

// The character set value that leaves the choice to the program.
constexpr int kDefaultCharset = 1;

std::string FolderOfPath(const std::string& path) {
  const size_t slash = path.rfind('/');
  // The folder keeps its trailing slash and is empty for a bare name, so a folder can be prefixed
  // directly to another name.
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string NameOfPath(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string WithExtension(const std::string& path, const char* ext) {
  const std::string name = NameOfPath(path);
  const size_t dot = name.rfind('.');
  // Only the name part is searched for a dot: "/m/film.avi" gives "/m/film.srt", while "/a.b/c"
  // keeps "c" whole and gives "/a.b/c.srt".
  const std::string stem = dot == std::string::npos ? path : path.substr(0, path.size() - (name.size() - dot));
  return stem + ext;
}

bool IsFolder(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

} // namespace

std::optional<double> DecimalPref(const std::string& text) {
  std::string t(Trim(text));
  // Commas become points, so "1,5" reads as 1.5.
  std::replace(t.begin(), t.end(), ',', '.');
  if (t.empty())
    return std::nullopt;
  double v = 0;
  const char* end = t.data() + t.size();
  const auto [ptr, ec] = std::from_chars(t.data(), end, v);
  // The whole text must parse and be finite; std::from_chars takes no leading '+'.
  if (ec != std::errc() || ptr != end || !std::isfinite(v))
    return std::nullopt;
  return v;
}

std::string ShiftEditText(int tenths) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%2.1f", tenths / 10.0);
  std::string text(Trim(buf));
  // Tenths are written in seconds with a sign: 15 gives "+1.5", -5 gives "-0.5", 0 gives "+0.0".
  return text.starts_with('-') ? text : "+" + text;
}

std::optional<int> ShiftFromEditText(const std::string& text) {
  std::string t(Trim(text));
  // The '+' that ShiftEditText writes is stripped because DecimalPref rejects it.
  if (t.starts_with('+'))
    t.erase(0, 1);
  const std::optional<double> seconds = DecimalPref(t);
  if (!seconds)
    return std::nullopt;
  // Truncation is toward zero, so "1.57" gives 15 and "-0.05" gives 0; the clamp keeps the cast
  // within int.
  return static_cast<int>(std::clamp(std::trunc(*seconds * 10), -2147483648.0, 2147483647.0));
}

TSubStreamModel::TSubStreamModel(int index, int vpos, TSubtitleHost& host)
    : index_(index), host_(host), vpos_(std::clamp(vpos, 0, 100)) {
  // Title stays registered for the stream's whole life; the other models exist only while it is
  // loaded.
  if (host_.models)
    host_.models->Register(Name("Title"), std::make_unique<TStringModel>());
}

TSubStreamModel::~TSubStreamModel() {
  // Unload runs first so the per-load models go before Title.
  Unload();
  if (host_.models)
    host_.models->Unregister(Name("Title"));
}

std::string TSubStreamModel::Name(const char* part) const {
  // For index 1, Name("VPos") is "App.Subs.VPos1".
  return std::string("App.Subs.") + part + std::to_string(index_);
}

bool TSubStreamModel::IsEnabled() const { return enabled_ && enabled_->Get() > 0; }

void TSubStreamModel::Load(const std::string& file) {
  Unload();
  // The voice folder sits beside the subtitle file: "/m/a.srt" gives "/m/SubVoice/".
  const std::string voice = FolderOfPath(file) + "SubVoice/";
  if (IsFolder(voice)) {
    voiceDir_ = voice;
    Log("=SubVoice activated");
    if (host_.voicePlayer)
      voice_ = host_.voicePlayer(voice);
  }
  // The font's character set left to the program (DEFAULT_CHARSET): the file's own code page is
  // guessed; a chosen one decides.
  stream_.SetGuessCodePage(!host_.prefs || PrefInt(host_.prefs, "Subtitles.Charset") == kDefaultCharset);
  stream_.LoadFromFile(file);
  title_ = NameOfPath(file);
  // When LoadFromFile throws, Register is not reached and the stream has no Enabled model, so
  // IsEnabled stays false.
  Register();
}

void TSubStreamModel::LoadTrack(int track, const std::string& title) {
  Unload();
  track_ = track;
  // An untitled track is named by its number counting from one: track 2 becomes "#3".
  title_ = title.empty() ? "#" + std::to_string(track + 1) : title;
  Register();
}

void TSubStreamModel::Register() {
  if (!host_.models)
    return;
  host_.models->SetString(Name("Title"), title_);
  enabled_ = host_.models->Register(Name("Enabled"), std::make_unique<TSInt32Model>(1));
  // Changing VPos clamps the stored value to 0..100 and notifies "App.Subs.Pos", which
  // TSubtitlesModel registers.
  position_ = host_.models->Register(Name("VPos"), std::make_unique<TSInt32Model>(vpos_, [this] {
                                       vpos_ = std::clamp(position_->Get(), 0, 100);
                                       if (TModel* pos = host_.models->GetModel("App.Subs.Pos"))
                                         pos->Notify();
                                     }));
  shift_ = host_.models->Register(Name("Shift"), std::make_unique<TSInt32Model>(0));
}

void TSubStreamModel::Unload() {
  if (host_.models) {
    // The pointers go before the models they point to.
    shift_ = position_ = nullptr;
    host_.models->Unregister(Name("Shift"));
    host_.models->Unregister(Name("VPos"));
    if (enabled_) {
      enabled_->Set(0);
      enabled_ = nullptr;
      host_.models->Unregister(Name("Enabled"));
    }
  }
  stream_.Clear();
  voice_.reset();
  voiceDir_.clear();
  title_.clear();
  // -1 means no embedded track, which Track() comparisons rely on.
  track_ = -1;
}

int64_t TSubStreamModel::MapTime(int64_t position) const {
  double p = static_cast<double>(position);
  if (stream_.Format() == "SubV10(MicroDVD)") {
    double fps = fps_;
    if (host_.prefs && PrefText(host_.prefs, "Subtitles.SetMicroDVDFPS") != "0")
      fps = DecimalPref(PrefText(host_.prefs, "Subtitles.MicroDVDFPS")).value_or(25.0);
    // The negated test also catches NaN, which fails every comparison.
    if (!(fps >= 0.0001) || !std::isfinite(fps))
      fps = 25.0;
    // MicroDVD times are stored as if at 25 frames per second and are rescaled to the film's rate:
    // at 23.976 fps, a position of 10,000,000 becomes 9,590,400.
    p = static_cast<double>(RoundHalfEven(p / 25.0 * fps));
  }
  // The stored offset, or the stream's own shift (tenths of a second) when it has one; an offset
  // that is no number leaves both out.
  double offset = 0;
  if (const std::optional<double> stored = DecimalPref(PrefText(host_.prefs, "Subtitles.Offset"))) {
    offset = *stored;
    if (shift_)
      offset = shift_->Get() / 10.0;
  }
  // The offset in seconds is scaled by 10^7 into position units. A shift of +15 looks the stream
  // up 1.5 s earlier, so every line appears 1.5 s later.
  return static_cast<int64_t>(p) - RoundHalfEven(offset * 1e7);
}

std::string TSubStreamModel::GetText(int64_t position) {
  if (!IsLoaded() || !IsEnabled())
    return {};
  std::string text = stream_.FindLine(MapTime(position));
  // The voice player counts lines from one, the stream from zero.
  if (voice_ && stream_.CurrentIndex() >= 0)
    voice_->PlayIndex(stream_.CurrentIndex() + 1);
  return text;
}

TSubtitlesModel::TSubtitlesModel(TSubtitleHost host) : host_(std::move(host)) {
  const auto pos = [&](const char* key) { return PrefInt(host_.prefs, key); };
  // Each stream clamps its stored position to 0..100.
  streams_[0] = std::make_unique<TSubStreamModel>(0, pos("Subtitles.Pos1"), host_);
  streams_[1] = std::make_unique<TSubStreamModel>(1, pos("Subtitles.Pos2"), host_);
  if (host_.models) {
    host_.models->Register("App.Subs.Load0", std::make_unique<TCommandModel>([this] { Load0(); }));
    host_.models->Register("App.Subs.Load1", std::make_unique<TCommandModel>([this] { Load1(); }));
    host_.models->Register("App.Subs.Pos", std::make_unique<TModel>());
  }
}

TSubtitlesModel::~TSubtitlesModel() {
  if (host_.prefs) {
    // Positions are saved before the streams are destroyed, while their VPos values still exist.
    host_.prefs->SetInt("Subtitles.Pos1", streams_[0]->VPos());
    host_.prefs->SetInt("Subtitles.Pos2", streams_[1]->VPos());
  }
  if (host_.models) {
    host_.models->Unregister("App.Subs.Pos");
    host_.models->Unregister("App.Subs.Load1");
    host_.models->Unregister("App.Subs.Load0");
  }
  // Each stream's destructor unregisters its own models, while the host is still alive.
  streams_[1].reset();
  streams_[0].reset();
}

void TSubtitlesModel::SetLoadEnabled(bool enabled) {
  if (!host_.models)
    return;
  for (const char* name : {"App.Subs.Load0", "App.Subs.Load1"})
    if (auto* load = dynamic_cast<TCommandModel*>(host_.models->GetModel(name)); load && load->IsEnabled() != enabled) {
      load->SetDisabled(!enabled);
      load->Notify();
    }
}

void TSubtitlesModel::SetFPS(double fps) {
  // A film without a usable frame rate counts as 25 frames per second.
  if (!std::isfinite(fps) || fps <= 0)
    fps = 25.0;
  for (auto& s : streams_)
    s->SetFPS(fps);
}

void TSubtitlesModel::UnloadAll() {
  for (auto& s : streams_)
    s->Unload();
  trackTexts_.clear();
}

void TSubtitlesModel::AddCues(const std::vector<eng::TTextCue>& cues) {
  for (const eng::TTextCue& cue : cues) {
    // Cues of negative tracks or tracks at or past kMaxTracks are dropped; the store grows to
    // track + 1 on demand.
    if (cue.track < 0 || cue.track >= kMaxTracks)
      continue;
    if (static_cast<size_t>(cue.track) >= trackTexts_.size())
      trackTexts_.resize(static_cast<size_t>(cue.track) + 1);
    const std::string text = CueText(cue.text, cue.markup);
    trackTexts_[static_cast<size_t>(cue.track)].MergeLine(text, cue.start, cue.stop);
    // Every stream currently showing the cue's track gets the line as well as the store.
    for (auto& s : streams_)
      if (s->Track() == cue.track)
        s->Stream().MergeLine(text, cue.start, cue.stop);
  }
}

void TSubtitlesModel::ShowTrack(int stream, int track, const std::string& title) {
  if (stream < 0 || stream > 1 || track >= kMaxTracks)
    return;
  TSubStreamModel& s = *streams_[stream];
  if (track < 0) {
    s.Unload();
    return;
  }
  // A track shown on the other stream is moved here rather than shown twice.
  if (streams_[1 - stream]->Track() == track)
    streams_[1 - stream]->Unload();
  s.LoadTrack(track, title);
  // Lines received before the track was shown are copied in from the store.
  if (static_cast<size_t>(track) < trackTexts_.size())
    for (const TSubtitle& l : trackTexts_[static_cast<size_t>(track)].Lines())
      s.Stream().AddLine(l.Text, l.Start, l.Stop);
}

void TSubtitlesModel::ToggleTrack(int track, const std::string& title) {
  for (auto& s : streams_)
    if (s->Track() == track && track >= 0) {
      s->Unload();
      return;
    }
  // When the track is not already shown, it goes to the first free stream, or replaces stream 0
  // when both are busy.
  ShowTrack(!streams_[0]->IsLoaded() ? 0 : !streams_[1]->IsLoaded() ? 1 : 0, track, title);
}

int TSubtitlesModel::PreferredTrack(const std::vector<eng::TSubtitleTrack>& tracks,
                                    const std::function<bool(const std::string&)>& read) {
  if (tracks.empty())
    return -1;
  // The first track whose language the callback accepts wins; otherwise the first track. The
  // result is the track's own index field, not its position in the list.
  for (const eng::TSubtitleTrack& t : tracks)
    if (!t.language.empty() && read && read(t.language))
      return t.index;
  return tracks.front().index;
}

void TSubtitlesModel::LoadIntoFree(const std::string& file) {
  // Stream 0 is filled first; with both streams loaded the file is ignored.
  TSubStreamModel* free = !streams_[0]->IsLoaded()   ? streams_[0].get()
                          : !streams_[1]->IsLoaded() ? streams_[1].get()
                                                     : nullptr;
  if (!free)
    return;
  try {
    free->Load(file);
  } catch (const EZvError& e) {
    Log(std::string("!SubsModel.LoadIntoFree: ") + e.what());
  }
}

std::string TSubtitlesModel::ChooseFile() {
  if (!host_.chooseFile)
    return {};
  IPrefs* p = host_.prefs;
  std::string folder;
  // With a search folder set, the dialog opens there, falling back to the last chosen folder;
  // otherwise it opens in the media folder.
  if (PrefBool(p, "Subtitles.UseFolder")) {
    folder = p->GetString("Subtitles.Folder");
    if (folder.empty())
      folder = p->GetString("OSD.Subs.Folder");
  } else {
    folder = p ? p->GetString("FrontEnd.MediaDir") : std::string(); // the stored folder, if any
  }
  const std::string mask = "*.txt;*.ass;*.sub;*.srt;*.ssa";
  const std::string chosen =
      host_.chooseFile(Lang("Command.350") + "...", "Subtitles (" + mask + ")|" + mask + "|Any File (*.*)|*.*", folder);
  if (!chosen.empty() && p)
    p->SetString("OSD.Subs.Folder", FolderOfPath(chosen));
  return chosen;
}

void TSubtitlesModel::LoadChosen(TSubStreamModel& stream) {
  const std::string file = ChooseFile();
  if (file.empty())
    return;
  try {
    stream.Load(file);
  } catch (const EZvError& e) {
    Log(std::string("!SubsModel.Load: ") + e.what());
  }
}

void TSubtitlesModel::Load0() { LoadChosen(*streams_[0]); }
void TSubtitlesModel::Load1() { LoadChosen(*streams_[1]); }

void TSubtitlesModel::AutoSearch(const std::string& media) {
  IPrefs* p = host_.prefs;
  std::string folder = p ? p->GetString("Subtitles.Folder") : std::string();
  if (PrefBool(p, "Subtitles.UseFolder") && !folder.empty()) {
    if (folder.back() != '/')
      folder += '/';
    Log("SubsModel.SearchSubs(\"" + folder + "\":\"" + media + "\")");
    // The path passed is the search folder plus the media's name: "/subs" and "/m/film.avi" give
    // "/subs/film.avi", whose namesakes are "/subs/film.ass" and so on.
    SearchDir(folder + NameOfPath(media), 0);
  }
  // Files beside the media itself are tried after the folder search, only while a stream is still
  // free.
  if (HasFree())
    TryNamesakes(media);
}

void TSubtitlesModel::SearchDir(const std::string& path, int depth) {
  const std::string folder = FolderOfPath(path);
  Log("+SubsModel.SearchDir(\"" + folder + "\")");
  // The search stops as soon as both streams are loaded.
  if (!HasFree())
    return;
  TryNamesakes(path);
  // Depth first, in the order the folder lists them; links to folders are not followed, so a loop
  // of links ends, and so does a tree deeper than 32.
  std::vector<std::string> subs;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (!it->is_symlink(ec) && it->is_directory(ec))
      subs.push_back(it->path().filename().string());
  // Depths 0 through 32 are visited; each level carries the media name down into the subfolder.
  if (depth < 32)
    for (const std::string& sub : subs)
      SearchDir(folder + sub + "/" + NameOfPath(path), depth + 1);
  Log("-SubsModel.SearchDir(\"" + folder + "\")");
}

void TSubtitlesModel::TryNamesakes(const std::string& path) {
  // Order decides which stream gets which file: if both film.ass and film.srt exist, stream 0
  // takes the .ass and stream 1 the .srt; .txt is never tried.
  for (const char* ext : {".ass", ".srt", ".sub", ".ssa"}) {
    if (!HasFree())
      return;
    const std::string candidate = WithExtension(path, ext);
    std::error_code ec;
    if (fs::is_regular_file(candidate, ec))
      LoadIntoFree(candidate);
  }
}

void TSubtitlesModel::SetAllEnabled(int value) {
  if (!host_.models)
    return;
  // A stream that is not loaded has no such model and stays as it is.
  for (const char* name : {"App.Subs.Enabled0", "App.Subs.Enabled1"})
    if (auto* m = dynamic_cast<TSInt32Model*>(host_.models->GetModel(name)))
      m->Set(value);
}

} // namespace zv
