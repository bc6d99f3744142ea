/*
 * Connects a player to the subtitle model, the engine graph, the main window and the model manager
 * named in its host bundle, and it creates and frees the video, audio and equalizer models it
 * owns. Subtitle tracks come in two kinds: picture tracks, which are switched on and off in the
 * graph, and text tracks, which the subtitle model shows on stream 0 or 1. While defaultChoice_ is
 * set, each batch of text cues from the engine reruns the language-based default choice.
 * Sound-device loss is reported through the engine and handled on the UI dispatcher, which reaches
 * this object through a weak pointer.
 */
#include "app/player_services.h"
#include "prefs/pref_read.h"

#include "core/format.h"
#include "core/language.h"
#include "core/session_log.h"
#include "platform/language_names.h"
#include "playback/direct_show_helper.h"
#include "playback/main_window_api.h"
#include "playback/sound_out.h"

#include <algorithm>

namespace zv {

// Cues from the engine go to whichever subtitle model exists at that moment. The hook captures
// this, so the destructor unhooks it.
TPlayerServices::TPlayerServices(TPlayerServicesHost host) : host_(std::move(host)) {
  if (host_.dsh)
    host_.dsh->onTextCues = [this](const std::vector<eng::TTextCue>& cues) {
      if (TSubtitlesModel* s = Subtitles())
        s->AddCues(cues);
      if (defaultChoice_)
        ChooseAgain();
    };
}

TPlayerServices::~TPlayerServices() {
  // Unhooked before the models are freed, because the callback captures this.
  if (host_.dsh)
    host_.dsh->onTextCues = nullptr;
  FreeModels();
}

int TPlayerServices::FilmSubtitleTrack(int stream) {
  TSubtitlesModel* s = Subtitles();
  // Streams other than 0 and 1, or a missing subtitle model, give -1. Otherwise the stream's own
  // track number is returned.
  return !s || stream < 0 || stream > 1 ? -1 : (stream == 0 ? s->Stream0() : s->Stream1()).Track();
}

std::vector<eng::TSubtitleTrack> TPlayerServices::Tracks() const {
  // An empty list when there is no engine control or no graph yet.
  eng::IGraph* graph = host_.dsh ? host_.dsh->Graph() : nullptr;
  return graph ? graph->SubtitleTracks() : std::vector<eng::TSubtitleTrack>();
}

const eng::TSubtitleTrack* TPlayerServices::FindTrack(const std::vector<eng::TSubtitleTrack>& tracks, int track) {
  const auto t =
      std::find_if(tracks.begin(), tracks.end(), [&](const eng::TSubtitleTrack& k) { return k.index == track; });
  // A negative number never matches, even if some track carried that index. The pointer points
  // into the caller's vector and is valid only while that vector lives.
  return track >= 0 && t != tracks.end() ? &*t : nullptr;
}

std::string TPlayerServices::Caption(const eng::TSubtitleTrack& t) {
  return TrackCaption(t.index, t.language, t.title);
}

int TPlayerServices::PictureSubtitleTrack() {
  eng::IGraph* graph = host_.dsh ? host_.dsh->Graph() : nullptr;
  // The first picture track the graph reports as shown. It is -1 when none is shown or there is no
  // graph.
  if (graph)
    for (const eng::TSubtitleTrack& t : graph->SubtitleTracks())
      if (t.picture && graph->PictureSubtitlesShown(t.index))
        return t.index;
  return -1;
}

void TPlayerServices::ShowPictureSubtitleTrack(int track) {
  eng::IGraph* graph = host_.dsh ? host_.dsh->Graph() : nullptr;
  if (!graph)
    return;
  // Any explicit choice ends the automatic default choice, even when nothing visible changes.
  defaultChoice_ = false;
  // Every picture track is switched: the asked one on, all others off. A track of -1 or an unknown
  // number therefore hides all picture subtitles.
  for (const eng::TSubtitleTrack& t : graph->SubtitleTracks())
    if (t.picture)
      graph->ShowPictureSubtitles(t.index, t.index == track);
}

void TPlayerServices::ShowFilmSubtitleTrack(int stream, int track) {
  TSubtitlesModel* s = Subtitles();
  // Cleared before the model check, so the default choice stops even without a model.
  defaultChoice_ = false;
  if (!s)
    return;
  const std::vector<eng::TSubtitleTrack> tracks = Tracks();
  // A negative track hides the stream, but only when that stream shows a track now.
  if (track < 0) {
    if (FilmSubtitleTrack(stream) >= 0)
      s->ShowTrack(stream, -1, "");
  } else if (const eng::TSubtitleTrack* t = FindTrack(tracks, track); t && !t->picture) {
    Log(Format("TPlayerServices: stream %d shows the film's subtitle track %d", stream, track));
    s->ShowTrack(stream, track, Caption(*t));
  }
}

void TPlayerServices::ToggleFilmSubtitleTrack(int track) {
  defaultChoice_ = false;
  const std::vector<eng::TSubtitleTrack> tracks = Tracks();
  const eng::TSubtitleTrack* t = FindTrack(tracks, track);
  if (!t)
    return;
  if (t->picture)
    ShowPictureSubtitleTrack(PictureSubtitleTrack() == track ? -1 : track);
  else if (TSubtitlesModel* s = Subtitles())
    s->ToggleTrack(track, Caption(*t));
}

void TPlayerServices::ChooseFilmSubtitles() {
  TSubtitlesModel* s = Subtitles();
  defaultChoice_ = false;
  // The default choice applies only when no subtitles are loaded. Otherwise the flag stays cleared
  // and nothing is chosen.
  if (!s || !s->NoneLoaded())
    return;
  defaultChoice_ = true;
  ChooseAgain();
}

void TPlayerServices::ChooseAgain() {
  TSubtitlesModel* s = Subtitles();
  eng::IGraph* graph = host_.dsh ? host_.dsh->Graph() : nullptr;
  if (!s || !graph)
    return;
  // The user-interface language decides, with English when it is unset. A track matches when the
  // language name of its code compares equal to it through SameText.
  std::string language = PrefText(host_.prefs, "FrontEnd.Language");
  if (language.empty())
    language = "English";
  const std::vector<eng::TSubtitleTrack> tracks = graph->SubtitleTracks();
  const int track = TSubtitlesModel::PreferredTrack(
      tracks, [&](const std::string& code) { return SameText(LanguageName(code), language); });
  const eng::TSubtitleTrack* chosen = FindTrack(tracks, track);
  // With no preferred track the flag is left as it was, so a later batch of cues tries again.
  if (!chosen)
    return;
  // Pictures or texts, not both.
  const std::string caption = Caption(*chosen);
  if (chosen->picture) {
    // A picture track first clears text stream 0, so only one kind shows.
    s->ShowTrack(0, -1, "");
    graph->ShowPictureSubtitles(track, true);
  } else {
    for (const eng::TSubtitleTrack& t : tracks)
      if (t.picture)
        graph->ShowPictureSubtitles(t.index, false);
    // Rewritten only when the track or the caption differs, so repeated rounds with the same
    // result leave the stream alone. The caption can change as the languages become known.
    if (s->Stream0().Track() != track || s->Stream0().Title() != caption)
      s->ShowTrack(0, track, caption);
  }
  // Every language known: the choice is made.
  defaultChoice_ =
      std::any_of(tracks.begin(), tracks.end(), [](const eng::TSubtitleTrack& t) { return t.language.empty(); });
}

void TPlayerServices::UnloadSubtitles() {
  if (TSubtitlesModel* s = Subtitles())
    s->UnloadAll();
}

void TPlayerServices::SetSubtitleFrameRate(double fps) {
  if (TSubtitlesModel* s = Subtitles())
    s->SetFPS(fps);
}

void TPlayerServices::SearchSubtitles(const std::string& file) {
  if (TSubtitlesModel* s = Subtitles())
    s->AutoSearch(file);
}

bool TPlayerServices::GetBCS(int& b, int& c, int& s) {
  // Asked quietly: without a colour control there is nothing to store or restore.
  if (!host_.dsh || host_.dsh->ColourControlKind().empty())
    return false;
  const TDirectShowHelper::TBCS v = host_.dsh->GetBCS();
  b = v.brightness;
  c = v.contrast;
  s = v.saturation;
  return true;
}

void TPlayerServices::SetBCS(int b, int c, int s) {
  if (host_.dsh)
    host_.dsh->SetBCS(b, c, s);
}

void TPlayerServices::GetZoom(int& x, int& y) {
  // Without a video model the zoom reads as 100 by 100.
  x = props_ ? props_->ZoomX() : 100;
  y = props_ ? props_->ZoomY() : 100;
}

void TPlayerServices::SetZoom(int x, int y) {
  if (props_)
    props_->SetZoom(x, y);
}

void TPlayerServices::GetAspect(int& x, int& y) {
  // Reads 0 by 0 when there is no video model.
  x = y = 0;
  if (props_)
    props_->AspectRatio(x, y);
}

void TPlayerServices::ShowAspect(int x, int y) {
  if (host_.window)
    host_.window->ShowAspect(x, y);
}

void TPlayerServices::CreateVideoModel() {
  // All models are freed first, sound models included, so sound alone is left with no model at
  // all.
  FreeModels();
  if (!host_.dsh || !host_.dsh->HasVideo() || !host_.models)
    return;
  TDirectShowHelper* dsh = host_.dsh;
  IMainWindow* window = host_.window;
  // The picture's display size from the pictures shown, or the stream's until the first one.
  auto displaySize = [dsh, window](int& w, int& h) {
    const auto [shownW, shownH] = window ? window->ShownPictureSize() : std::pair{0, 0};
    w = shownW > 0 ? shownW : dsh->DisplayWidth();
    h = shownW > 0 ? shownH : dsh->VideoHeight();
    return w > 0 && h > 0;
  };
  // The second callback opens the property page of the graph's video decoder.
  props_ = std::make_unique<TVideoPropsModel>(*host_.models, displaySize,
                                              [dsh] { dsh->ShowFilterProperties(dsh->FindVideoDecoder()); });
  if (window)
    window->SetVideoProps(props_.get());
}

void TPlayerServices::FreeModels() {
  FreeAudioModel();
  eq_.reset(); // the band values are stored as it goes
  // Stops the device watch, which only SwitchSoundOutput starts.
  WatchDevice(false);
  // The window is cleared only when a video model exists, because it was handed one only then.
  if (!props_)
    return;
  if (host_.window)
    host_.window->SetVideoProps(nullptr);
  props_.reset();
}

void TPlayerServices::FreeAudioModel() {
  // The window drops its pointer before the model is destroyed, so it never holds a dangling one.
  if (host_.window)
    host_.window->SetAudioProps(nullptr);
  audio_.reset();
}

void TPlayerServices::CreateAudioModel() {
  FreeAudioModel();
  if (!host_.dsh || !host_.models)
    return;
  TAudioPropsHost h;
  h.models = host_.models;
  h.dsh = host_.dsh;
  h.prefs = host_.prefs;
  IMainWindow* window = host_.window;
  // The volume is read from the window each time it is asked for, and is 100 without a window.
  h.mainVolume = [window] { return window ? window->VolumePosition() : 100; };
  h.osd = host_.osd;
  TDirectShowHelper* dsh = host_.dsh;
  h.showDecoder = [dsh](int n) {
    if (eng::IFilter* decoder = dsh->FindAudioDecoder(n))
      dsh->ShowFilterProperties(decoder);
  };
  audio_ = std::make_unique<TAudioPropsModel>(std::move(h));
  if (window)
    window->SetAudioProps(audio_.get());
}

bool TPlayerServices::InsertEqualizer() {
  // Needs the first audio renderer. Without one, no equalizer is inserted and false is returned.
  if (!host_.dsh || !host_.models || !host_.dsh->FindAudioRenderer(0))
    return false;
  host_.dsh->InsertParamEq(3);
  // A later successful call replaces the previous equalizer model.
  eq_ = std::make_unique<TEqModel>(*host_.models, *host_.dsh, host_.prefs, host_.osd);
  return true;
}

void TPlayerServices::SwitchSoundOutput(const std::string& device) {
  if (!host_.dsh)
    return;
  // After the switch, the output devices are watched so that the chosen one's removal can be
  // handled.
  TSoundOut(*host_.dsh, host_.prefs).SwitchOutput();
  WatchDevice(true);
}

void TPlayerServices::WatchDevice(bool on) {
  // A call with the state already in effect does nothing, so at most one watch is installed.
  if (!host_.dsh || on == watching_)
    return;
  watching_ = on;
  if (!on) {
    host_.dsh->Engine().WatchAudioDevices(nullptr);
    return;
  }
  // The chosen device going away mid-film: the sound moves to the default output and the user is
  // told. The news comes on a thread of the device monitor.
  IUiDispatcher* dispatcher = host_.dispatcher;
  // The weak pointer to self_ tells the posted task whether this object still exists. It expires
  // when the destructor releases self_.
  std::weak_ptr<TPlayerServices*> self = self_;
  host_.dsh->Engine().WatchAudioDevices([dispatcher, self](const std::string& name) {
    if (!dispatcher)
      return;
    dispatcher->Post([self, name] {
      std::shared_ptr<TPlayerServices*> s = self.lock();
      if (!s || !(*s)->host_.dsh || !(*s)->host_.dsh->Graph())
        return;
      TPlayerServices& p = **s;
      // Only the loss of the device named in the preferences matters. Other devices going away are
      // ignored.
      if (!SameText(PrefText(p.host_.prefs, "Sound.OutDevice"), name))
        return;
      Log("SoundOut: the device \"" + name + "\" went away");
      TSoundOut(*p.host_.dsh, p.host_.prefs).FallBackToDefault();
      // The audio model is rebuilt for the new output, and the window then reapplies its volume.
      p.CreateAudioModel();
      if (p.host_.window)
        p.host_.window->ApplyVolume();
      if (p.host_.osd)
        p.host_.osd(Lang("OSD.SoundDeviceLost"));
    });
  });
}

} // namespace zv
