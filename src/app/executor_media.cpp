// The executor's media commands: subtitles, the additional sound track, and the opening and ending marks.
#include "app/executor.h"
#include "prefs/pref_read.h"

#include "playback/audio_props.h"

#include "commands/model_manager.h"
#include "core/error.h"
#include "core/language.h"
#include "core/session_log.h"
#include "playback/direct_show_helper.h"
#include "playback/main_window_api.h"
#include "playback/player.h"
#include "playlist/playlist.h"

#include "subtitles/subtitle_model.h"
#include <utility>

#include <QGuiApplication>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <map>

namespace zv {

void TCommandExecutor::ToggleSubtitles() {
  TSubtitlesModel* subs = t_.subtitles;
  if (!subs)
    return;
  // The film's subtitle pictures go, and come back while no file is loaded.
  if (IPlayerServices* services = t_.services) {
    if (const int shown = services->PictureSubtitleTrack(); shown >= 0) {
      hiddenPictures_ = shown;
      services->ShowPictureSubtitleTrack(-1);
      subs->HideAll();
      return;
    }
    if (hiddenPictures_ >= 0 && subs->NoneLoaded()) {
      services->ShowPictureSubtitleTrack(std::exchange(hiddenPictures_, -1));
      if (services->PictureSubtitleTrack() >= 0)
        return;
    }
  }
  hiddenPictures_ = -1;
  // The first stream's panel on the screen (its text is due now): hidden. Nothing loaded: the
  // dialog for stream 0, shown if it loaded. Otherwise shown.
  const bool panelShown =
      t_.window ? t_.window->SubtitleShown(0) : subs->Stream0().IsLoaded() && subs->Stream0().IsEnabled();
  if (panelShown) {
    subs->HideAll();
  } else if (subs->NoneLoaded()) {
    subs->Load0();
    if (!subs->NoneLoaded())
      subs->ShowAll();
  } else {
    subs->ShowAll();
  }
}

void TCommandExecutor::MoveSubtitles(int step) {
  if (!t_.models || t_.models->GetInt("App.Subs.Enabled0") <= 0)
    return;
  const int v = t_.models->GetInt("App.Subs.VPos0");
  if ((step > 0 && v >= 100) || (step < 0 && v <= 0))
    return;
  t_.models->SetInt("App.Subs.VPos0", v + step);
  if (t_.osd)
    t_.osd(Lang("OSD.SubtitleUpDown") + ": " + std::to_string(v + step));
}

void TCommandExecutor::ShiftSubtitles(int step) {
  if (!t_.models || t_.models->GetInt("App.Subs.Enabled0") <= 0)
    return;
  if (shiftSteps_ + step < -10 || shiftSteps_ + step > 10)
    return;
  shiftSteps_ += step;
  t_.models->SetInt("App.Subs.Shift0", shiftSteps_ * 10);
  if (t_.osd)
    t_.osd(Lang("OSD.SubtitleShift") + ": " + std::to_string(shiftSteps_));
}

void TCommandExecutor::AdditionalSound() {
  if (!t_.window || !t_.window->FileOpen() || !t_.dsh || !t_.chooseFile)
    return;
  const std::string list = t_.audioExtensions;
  std::string filter =
      Lang("Core.FileType.Audio") + " (" + list + ")|" + list + "|" + Lang("Core.FileType.Any") + " (*.*)|*.*";
  std::string file = t_.chooseFile(Lang("Core.Title.SoundDialog"), filter, PrefText(t_.prefs, "FrontEnd.SoundDir"));
  if (file.empty())
    return;
  if (t_.prefs)
    t_.prefs->SetString("FrontEnd.SoundDir", FolderOf(file));
  TDirectShowHelper& dsh = *t_.dsh;
  try {
    dsh.Stop();
    if (eng::Failed(dsh.RenderFile(file)) && t_.alert)
      t_.alert(Lang("Core.Alert.OpenError") + " " + file);
    dsh.SeekTo(0);
    dsh.Run();
    // The sound controls cover the new streams too.
    if (t_.renewAudioModel)
      t_.renewAudioModel();
  } catch (const EZvError& e) {
    Log(std::string("!AdditionalSound: ") + e.what());
  }
}

void TCommandExecutor::MarkOpeningEnding() {
  // Only a known length places a mark (a stream's or an unknown one would mark nothing useful).
  const int64_t duration = t_.window ? t_.window->Duration() : 0;
  if (duration <= 0 || !t_.dsh)
    return;
  const int64_t position = t_.window->Position();
  markedDuration_ = duration;
  if (position >= duration / 2) {
    endingMark_ = duration - position;
    if (t_.osd)
      t_.osd(Lang("OSD.Ending"));
  } else {
    openingMark_ = position;
    if (t_.osd)
      t_.osd(Lang("OSD.Opening"));
  }
}

} // namespace zv
