// The main window's transport: the buttons and captions of playing, pausing and stopping, and stepping and seeking.
#include "prefs/pref_read.h"
#include "ui/main_window.h"

#include "commands/model_manager.h"
#include "core/atomic_file.h"
#include "core/error.h"
#include "core/session_log.h"
#include "core/skin_text.h"
#include "core/system_helper.h"
#include "core/text_util.h"
#include "playback/audio_props.h"
#include "playback/direct_show_helper.h"
#include "playlist/playlist.h"
#include "prefs/xml_prefs.h"
#include "skin/language_manager.h"
#include "ui/builtin_bars.h"
#include "ui/osd_panel.h"
#include "ui/video_panel.h"
#include "ui/zv_caption.h"

#include <QApplication>

namespace zv {

// ---------------------------------------------------------------------------------------------
// Transport display

void TfrMain::ShowPlaying() {
  // While the current entry is being opened in the background, Play has nothing to start anew.
  if (!FileOpen() && ctx_.playlist && !ctx_.playlist->Opening()) {
    // With an empty playlist, Play asks the host to open files. Otherwise it may first restore the
    // last played index, then start the playlist.
    if (ctx_.playlist->Count() == 0) {
      Host().OpenFiles();
    } else {
      if (PrefBool(ctx_.prefs, "OnOpen.SeekLastPos"))
        ctx_.playlist->SetCurrent(PrefInt(ctx_.prefs, "Last.PlayListIdx"));
      ctx_.playlist->Play();
    }
  }
  // The entry may still be opening in the background after Play, and then nothing more happens
  // here.
  if (!FileOpen() || !ctx_.dsh)
    return;
  try {
    // The rate goes back to 1.0, so Play after speed play runs at normal speed. A failure is only
    // logged, and the state still becomes Playing.
    ctx_.dsh->SetRate(1.0);
    ctx_.dsh->Run();
  } catch (const EZvError& e) {
    Log(std::string("!TfrMain.ShowPlaying: ") + e.what());
  }
  playState_ = TPlayState::Playing;
  UpdateButtons();
  UpdateScreenSaver();
  if (ctx_.models)
    ctx_.models->SetInt("App.SuperPlay", 1);
}

void TfrMain::ShowPaused() {
  // The graph is paused only when one exists; the state turns to Paused either way.
  if (ctx_.dsh && ctx_.dsh->Graph()) {
    try {
      ctx_.dsh->Pause();
    } catch (const EZvError& e) {
      Log(std::string("!TfrMain.ShowPaused: ") + e.what());
    }
  }
  playState_ = TPlayState::Paused;
  UpdateButtons();
  UpdateScreenSaver();
  if (ctx_.models)
    ctx_.models->SetInt("App.SuperPlay", 0);
  // When the preference is on, the OSD shows the position where playback paused, as hours, minutes
  // and seconds.
  if (PrefBool(ctx_.prefs, "OSD.ShowPauseTime") && ctx_.dsh && ctx_.dsh->Graph())
    Host().ShowOsd(FormatTime("{H}:{M}:{S}", ctx_.dsh->GetPosition()));
}

void TfrMain::ShowSpeedPlay() {
  if (!FileOpen() || !ctx_.dsh)
    return;
  // Video.SpeedPlayRate is in tenths: 15 gives a rate of 1.5.
  int rate = PrefInt(ctx_.prefs, "Video.SpeedPlayRate");
  try {
    ctx_.dsh->SetRate(rate / 10.0);
    ctx_.dsh->Run();
  } catch (const EZvError& e) {
    Log(std::string("!TfrMain.ShowSpeedPlay: ") + e.what());
  }
  playState_ = TPlayState::SpeedPlay;
  UpdateButtons();
  UpdateScreenSaver();
}

void TfrMain::ShowStopped() {
  if (ctx_.playlist)
    ctx_.playlist->Stop();
  playState_ = TPlayState::Stopped;
  firstKeyAfterStop_ = true;
  UpdateButtons();
  UpdateScreenSaver();
  // The position text, the seek bar and the stored duration are all reset to zero.
  position_->SetText("0:00:00/0:00:00");
  seek_->SetPosition(0);
  duration_ = 0;
  if (!PrefBool(ctx_.prefs, "FrontEnd.HideLogo"))
    panel_->SetPicture(SkinLogo());
  else
    ShowCover("/empty/");
  panel_->ShowVideo(false);
  // The title is replaced only by a non-empty version title, and the caption shows title_ either
  // way.
  if (const std::string title = Host().VersionTitle(); !title.empty())
    SetTitle(title);
  SetCaptionText(title_);
}

int64_t TfrMain::NearestKeyFrame(int64_t t) const {
  // Holding Alt skips the snap to a key frame, and so does any Seek.KeyFrameSeek value other than
  // "1".
  bool alt = QApplication::queryKeyboardModifiers() & Qt::AltModifier;
  if (alt || !ctx_.dsh || PrefText(ctx_.prefs, "Seek.KeyFrameSeek") != "1")
    return t;
  return NearestKeyFrameIn(ctx_.dsh->KeyFrames(), t);
}

void TfrMain::SeekRelative(const std::string& text) {
  if (!FileOpen() || !ctx_.dsh)
    return;
  const int64_t p = Position();
  // A leading '-' means backward; empty text counts as forward, and StrToIntDef reads text that is
  // not a number as 0.
  const bool forward = text.empty() || text[0] != '-';
  int64_t target = RelativeSeekTarget(
      p, StrToIntDef(text, 0), forward, [this](int64_t t) { return NearestKeyFrame(t); }, Duration());
  // A negative target means no seek. jumpOrigin_ is set only when a seek happens.
  if (target < 0)
    return;
  jumpOrigin_ = p;
  ctx_.dsh->SeekTo(target);
}

void TfrMain::StepBack() {
  if (!FileOpen() || !ctx_.dsh)
    return;
  // Stepping pauses first, so the step is not overrun by playback.
  ShowPaused();
  ctx_.dsh->SeekTo(StepBackTarget(Position(), ctx_.dsh->FrameTime()));
}

void TfrMain::FrameStep() {
  if (!FileOpen() || !ctx_.dsh)
    return;
  ShowPaused();
  try {
    ctx_.dsh->FrameStep(1);
  } catch (const EZvError& e) {
    Log(std::string("!TfrMain.FrameStep: ") + e.what());
  }
}

} // namespace zv
