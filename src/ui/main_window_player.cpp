// The main window's side of the player: cover, controls, volume, the timer's tick and the picture's properties.
#include "prefs/pref_read.h"
#include "ui/main_window.h"

#include "commands/command_codes.h"
#include "commands/model_manager.h"
#include "core/app_paths.h"
#include "core/format.h"
#include "core/random.h"
#include "core/session_log.h"
#include "core/skin_text.h"
#include "core/system_helper.h"
#include "core/text_util.h"
#include "mediainfo/cover_file.h"
#include "mediainfo/media_info.h"
#include "platform/display_modes.h"
#include "platform/screen_saver.h"
#include "playback/audio_props.h"
#include "playback/direct_show_helper.h"
#include "playback/video_props.h"
#include "playlist/playlist.h"
#include "prefs/xml_prefs.h"
#include "skin/language_manager.h"
#include "ui/builtin_bars.h"
#include "ui/command_event.h"
#include "ui/osd_panel.h"
#include "ui/play_grid.h"
#include "ui/video_panel.h"
#include "ui/video_widget.h"
#include "ui/window_geometry.h"
#include "ui/zv_caption.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QTime>
#include <QWindow>
#include <filesystem>

namespace zv {
namespace fs = std::filesystem;

// ---------------------------------------------------------------------------------------------
// The player's side

void TfrMain::SetCaptionText(const std::string& text) {
  // The text is stored and handed to the caption through SetCaptionQuietly; the only difference
  // from that method is the forced paint that follows.
  SetCaptionQuietly(text);
  caption_->repaint(); // an opening's marks show while the opening holds the event loop
}

void TfrMain::SetCaptionQuietly(const std::string& text) {
  // The bounded text is kept in caption_text_ as well, so the member and the caption widget always
  // hold the same string.
  caption_text_ = BoundText(text);
  caption_->SetText(caption_text_); // titles and names from files and streams, drawn as they stand
}

// A logo is chosen only when FrontEnd.HideLogo is on, and the folder's cover then replaces it. If
// no picture can be loaded, the skin logo is shown. A loaded picture may resize and centre the
// window, but only outside full screen.
void TfrMain::ShowCover(const std::string& mediaFile) {
  // A cover of the file's folder wins over a logo of the program's Logo folder.
  std::string chosen;
  // The filesystem calls given ec report errors through it instead of throwing, so a missing Logo
  // folder just leaves the list empty.
  std::error_code ec;
  if (PrefBool(ctx_.prefs, "FrontEnd.HideLogo") && fs::is_directory(DataDir() + "Logo", ec)) {
    std::vector<std::string> logos;
    for (const auto& item : fs::directory_iterator(DataDir() + "Logo", ec)) {
      // The extension is lowered before the test, so ".JPG" counts as well; only .jpg and .bmp
      // files become candidates.
      std::string ext = LowerCase(item.path().extension().string());
      if (ext == ".jpg" || ext == ".bmp")
        logos.push_back(item.path().string());
    }
    if (!logos.empty())
      chosen = logos[rnd::Random(static_cast<uint32_t>(logos.size()))];
  }
  // For the "/empty/" name no folder cover is looked up, so only a random logo can be chosen.
  if (mediaFile != "/empty/")
    if (std::string cover = CoverFileOf(mediaFile); !cover.empty())
      chosen = cover;
  QImage picture;
  if (!chosen.empty())
    picture = LoadPicture(chosen); // a picture that cannot be read counts as none
  // This is true only for a loaded picture whose file stem is "cover". For example, "cover.jpg"
  // sets it, while a random logo or "folder.jpg" leaves it false.
  coverShown_ = !picture.isNull() && SameText(fs::path(chosen).stem().string(), "cover");
  // With OnOpen.CoverResize on, the picture keeps its own size (scale-to-fit is off) and the
  // window is fitted to it below. Otherwise the picture is scaled into the area.
  const bool takeSize = PrefBool(ctx_.prefs, "OnOpen.CoverResize");
  panel_->SetScaleToFit(!takeSize);
  if (picture.isNull()) {
    // The log line is written only when nothing was chosen; a chosen file that fails to load falls
    // back to the logo without it.
    if (chosen.empty())
      Log("= Cover could not be found!");
    // Without a picture of its own the area shows the skin's or the program's logo.
    panel_->SetPicture(SkinLogo());
    return;
  }
  panel_->SetPicture(picture);
  // In full screen the window's geometry is left alone: it is neither resized nor centred.
  if (fullScreen_)
    return;
  if (takeSize) {
    // The video area takes the picture's size, within the monitor (and its work area when asked).
    std::vector<TMonitor> monitors = Monitors();
    QRect g = frameGeometry();
    // Right and bottom are left plus width and top plus height. For example, an 800 x 600 frame at
    // (100, 50) becomes {100, 50, 900, 650}.
    TRect window{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
    int m = ChooseMonitor(window, monitors);
    // A negative index means no monitor was found, and the window keeps its size.
    if (m >= 0) {
      QSize extra = ExtraSize();
      TRect r = CoverWindowRect(window, TSize{extra.width(), extra.height()}, TSize{picture.width(), picture.height()},
                                monitors[static_cast<size_t>(m)], PrefBool(ctx_.prefs, "FrontEnd.DoNotAcrossWorkArea"));
      resize(r.Width(), r.Height());
      move(r.left, r.top);
    }
  }
  // Centring does not depend on CoverResize: it also runs when the window was not resized.
  if (PrefBool(ctx_.prefs, "OnOpen.CoverCenter"))
    CenterWindow();
}

void TfrMain::HideCover() { panel_->ShowVideo(true); }

eng::IVideoOutput* TfrMain::MoviePanel() { return panel_->Video(); }

void TfrMain::SetSeekRange(int64_t duration) {
  // The length is cached so that Tick resets the seek range only when the reported duration
  // changes.
  duration_ = duration;
  seek_->SetDuration(duration);
}

void TfrMain::EnableControls(bool open) {
  if (open)
    fullScreenFlags_.fileJustOpened = true;
  const bool video = open && ctx_.dsh && ctx_.dsh->HasVideo();
  const bool sound = open && ctx_.dsh && ctx_.dsh->HasAudio();
  const bool listed = ctx_.playlist && ctx_.playlist->Count() > 0;
  // This flag needs video plus either snapshot support or a DVD. It also gates the video settings
  // and frame step buttons.
  shotEnabled_ = video && (ctx_.dsh->CanSnapshot() || ctx_.dsh->isDVD);
  for (THoverButton* b : buttons_) {
    switch (b->Code()) {
    case cmdPause:
    case cmdSpeedPlay:
    case cmdFilters: b->setEnabled(open); break;
    case cmdSoundSettings: b->setEnabled(sound); break;
    case cmdVideoSettings:
    case cmdFrameStep:
    case cmdScreenShot: b->setEnabled(shotEnabled_); break;
    // File info depends on the playlist having entries, not on an open file.
    case cmdFileInfo: b->setEnabled(listed); break;
    // Every button code not listed above is enabled whether a file is open or not.
    default: b->setEnabled(true); break;
    }
  }
  seek_->setEnabled(open);
  UpdateButtons();
  UpdateScreenSaver();
}

void TfrMain::UpdateScreenSaver() {
  if (!ctx_.screenSaver)
    return;
  const bool running = Running();
  // The screen saver is held only while a video file is running. Audio-only playback or a stopped
  // player releases it.
  if (running && FileOpen() && ctx_.dsh && ctx_.dsh->HasVideo())
    ctx_.screenSaver->Hold();
  else
    ctx_.screenSaver->Release();
}

void TfrMain::UpdateButtons() {
  const bool running = Running();
  const std::pair<int, bool> states[] = {{cmdFullScreen, fullScreen_},
                                         {cmdPlay, running},
                                         {cmdPause, playState_ == TPlayState::Paused},
                                         {cmdSpeedPlay, playState_ == TPlayState::SpeedPlay},
                                         {cmdMute, muted_},
                                         {cmdPlaylist, ctx_.models && ctx_.models->GetInt("Window.PlayList") != 0},
                                         {cmdRepeat, PrefBool(ctx_.prefs, "Playlist.Repeat")},
                                         {cmdBookmarks, PrefBool(ctx_.prefs, "Playlist.ShowBookmarks")},
                                         {cmdStayOnTop, StayOnTop()}};
  // Codes for which Button finds no button are skipped.
  for (auto [code, on] : states)
    if (THoverButton* b = Button(code))
      b->SetChecked(on);
}

void TfrMain::EnableTimer() {
  // Starting is skipped when the timer already runs, since QTimer::start would restart the 200 ms
  // interval.
  if (!timer_->isActive())
    timer_->start(200);
}

void TfrMain::ApplyVolume() {
  // The level is clamped before use, so 120 is applied as 100. Mute is passed alongside it, so the
  // level itself is kept while muted.
  const int v = std::clamp(volume_->Value(), 0, 100);
  Host().SetMainVolume(v, muted_);
  if (audioProps_)
    audioProps_->Apply();
}

// The sum is passed on unclamped.
void TfrMain::ChangeVolume(int delta) { SetVolumePosition(volume_->Value() + delta); }

int TfrMain::VolumePosition() const { return volume_->Value(); }

void TfrMain::SetVolumePosition(int position) { volume_->SetVolume(position); }

void TfrMain::ToggleMute() {
  // The new state is saved to FrontEnd.Mute, applied to the volume, mirrored into the Audio.Mute
  // model as 1 or 0, and shown on the buttons.
  muted_ = !muted_;
  if (ctx_.prefs)
    ctx_.prefs->SetBool("FrontEnd.Mute", muted_);
  ApplyVolume();
  if (ctx_.models)
    ctx_.models->SetInt("Audio.Mute", muted_ ? 1 : 0);
  UpdateButtons();
}

void TfrMain::SetPlayingTitle(const std::string& title) {
  SetTitle(title + " - Zelvar");
  // Drawn with the window's next paint: the film starts from the event loop right after this, and
  // a paint of its own here would draw the caption twice before the first picture.
  SetCaptionQuietly(title);
}

void TfrMain::ShowFileInfo() {
  TPlayList* list = ctx_.playlist;
  IPlaylistPlayer* player = list ? list->Player() : nullptr;
  TFileInfoMessage m;
  // Without prefs the template stays empty.
  m.templ = ctx_.prefs ? TXMLPrefs::DecodeText(ctx_.prefs->GetString("OSD.InfoStr")) : std::string();
  TMediaInfo* info = player ? player->MediaInfo() : nullptr;
  if (info) {
    m.fileName = info->Info().FileName;
    // The stream title is filled in only for network streams; files report their name alone.
    if (info->Info().FileFormat == kNetworkStreamFormat)
      m.streamTitle = info->Info().Title;
    if (ctx_.dsh && ctx_.dsh->Graph()) {
      // If GetPosition throws, neither value is set. If GetDuration throws, the position already
      // read is cleared again.
      try {
        m.position = ctx_.dsh->GetPosition();
        m.duration = ctx_.dsh->GetDuration();
      } catch (const std::exception&) {
        m.position.reset(); // the two placeholders stay
      }
    }
  } else if (list && list->CurrentIndex() >= 0 && list->CurrentIndex() < list->Count()) {
    m.fileName = list->Items(list->CurrentIndex()).FileName;
  }
  m.info = info;
  QTime now = QTime::currentTime();
  m.hour = now.hour();
  m.minute = now.minute();
  Host().ShowOsd(FileInfoMessage(m));
}

void TfrMain::ForceForeground() {
  // The offscreen platform has no real window to raise or activate.
  if (QGuiApplication::platformName() == "offscreen")
    return;
  raise();
  activateWindow();
}

void TfrMain::ExecCommand(int code) {
  // Without a callback, the command is dropped.
  if (executeCommand)
    executeCommand(code);
}

QString TfrMain::PositionText() const { return QString::fromStdString(position_->Text()); }

void TfrMain::Tick(const QTime& now) {
  if (FileOpen() && ctx_.dsh && ctx_.dsh->Graph()) {
    const int64_t p = Position(), d = std::max<int64_t>(Duration(), 0); // an unknown length shows as 0
    if (d != duration_)
      SetSeekRange(d);
    // The seek bar is not moved while the user drags it or while the length is unknown.
    if (d != 0 && !seek_->Dragging())
      seek_->SetPosition(p);
    bool reverse = PrefBool(ctx_.prefs, "FrontEnd.ReversePlayTime");
    // Reverse mode shows the time left (d - p) before a backslash instead of the elapsed time
    // before a slash.
    std::string text =
        FormatTime("{H}:{M}:{S}", reverse ? d - p : p) + (reverse ? "\\" : "/") + FormatTime("{H}:{M}:{S}", d);
    position_->SetText(text);
    // A chapter that begins tells its title on the OSD; each has a mark on the seek bar.
    const auto chapters = Chapters();
    seek_->SetChapters(ChapterStarts());
    // chapterShown_ holds the last chapter index seen, so each title is announced once on entering
    // its chapter. The index is updated even when nothing is shown, for example while paused.
    if (const int chapter = ChapterAt(chapters, p); chapter != chapterShown_) {
      chapterShown_ = chapter;
      if (chapter >= 0 && Running() && !chapters[static_cast<size_t>(chapter)].second.empty())
        Host().ShowOsd(chapters[static_cast<size_t>(chapter)].second);
    }
    // The known ending of an episode is skipped.
    if (ctx_.playlist) {
      auto [mark, marked] = Host().EndingMark();
      // Only a positive mark is checked; reaching it moves the playlist to the next entry.
      if (mark > 0 && EndingReached(p, d, mark, marked, PrefBool(ctx_.prefs, "OnOpen.AutoSeek")))
        ctx_.playlist->Next();
    }
  }
  pointer_.Tick();
  UpdatePointer();
  // The colon blinks. At 14:05:07 (an odd second) the clock reads "14 05"; at 14:05:08 it reads
  // "14:05".
  clock_->SetText(Format(now.second() % 2 ? "%.2d %.2d" : "%.2d:%.2d", now.hour(), now.minute()));
  if (postponedPlay_) {
    // The flag is cleared before playing, so the postponed start runs on exactly one tick.
    postponedPlay_ = false;
    TLogScope scope("PostponedPlay");
    if (ctx_.playlist)
      ctx_.playlist->Play();
    // A file that failed to open has been reported already: it is not tried a second time.
    if (FileOpen())
      ShowPlaying();
    // The command-line view is applied after Play, whether or not the file opened.
    ApplyCommandLineView();
  }
  if (const std::optional<int> reading = Host().CpuReading()) {
    // The meter moves a third of the way toward each reading, using integer division. For example,
    // from 0 a reading of 60 gives 20, and a second reading of 60 gives 20 + 40 / 3 = 33.
    meterShown_ += (*reading - meterShown_) / 3;
    cpuLoad_->SetLoad(std::clamp(meterShown_, 0, 100));
  }
  UpdateOverlay();
}

void TfrMain::UpdateOverlay() {
  // Outside hover mode the flag is only cleared; the panels' visibility is not touched here.
  if (!fullScreen_ || fullScreenFlags_.panelsPinned || PrefInt(ctx_.prefs, "Mouse.HoverCPanel") != 1) {
    overlayShown_ = false;
    return;
  }
  const QScreen* sc = windowHandle() ? windowHandle()->screen() : screen();
  if (!sc)
    return;
  const QRect m = sc->geometry();
  const bool noCaption = PrefBool(ctx_.prefs, "FrontEnd.NeverFullScrCaption");
  const QPoint at = QCursor::pos();
  const bool wanted =
      HoverOverlayWanted(at.x(), at.y(), TRect{m.left(), m.top(), m.left() + m.width(), m.top() + m.height()},
                         ControlPanelHeight(), CaptionHeight(), !noCaption);
  // Panels are shown or hidden and regions relaid only when the wanted state changes, not on every
  // tick.
  if (wanted == overlayShown_)
    return;
  overlayShown_ = wanted;
  // The panels come and go with the pointer over the picture.
  cpanel_->setVisible(wanted);
  // With FrontEnd.NeverFullScrCaption on, only the control panel appears.
  caption_->setVisible(wanted && !noCaption);
  LayoutRegions();
}

void TfrMain::ApplyCommandLineView() {
  if (Host().FullScreenSwitch() && !fullScreen_)
    ToggleFullScreen();
  int x = 0, y = 0;
  // ZOOM and RATIO are parsed with different flags. The ratio goes through ShowAspect, so it is
  // also announced on the OSD.
  if (props_ && ParseRatioText(Host().SwitchValue("ZOOM"), true, x, y))
    props_->SetZoom(x, y);
  if (ParseRatioText(Host().SwitchValue("RATIO"), false, x, y))
    ShowAspect(x, y);
}

void TfrMain::ShowAspect(int x, int y) {
  if (!props_)
    return;
  props_->SetAspectRatio(x, y);
  // The special pairs are 0:0 as is, 1:0 by width, 0:1 by height and both negative for free. Any
  // positive pair such as 16:9 shows its numbers. Mixed signs are set but announce nothing.
  if (x == 0 && y == 0)
    Host().ShowOsd(Lang("OSD.AspectRatioAsIs"));
  else if (x == 1 && y == 0)
    Host().ShowOsd(Lang("OSD.AspectRatioByWidth"));
  else if (x == 0 && y == 1)
    Host().ShowOsd(Lang("OSD.AspectRatioByHeight"));
  else if (x < 0 && y < 0)
    Host().ShowOsd(Lang("OSD.AspectRatioFree"));
  else if (x > 0 && y > 0)
    Host().ShowOsd(Lang("OSD.AspectRatio") + Format(" %d:%d", x, y));
}

void TfrMain::SetVideoProps(TVideoPropsModel* props) {
  // The tagged key identifies this window's subscription, so the one made for the previous props
  // can be removed before the new one is added.
  const THandlerKey key = THandlerKey::Tagged(this, 0x5650);
  if (props_ && ctx_.models)
    ctx_.models->Unsubscribe("App.VideoProps.Geometry", key);
  props_ = props;
  if (props_ && ctx_.models)
    ctx_.models->Subscribe("App.VideoProps.Geometry", key, [this] { PlaceVideo(); });
  // With no props, the picture rect is reset here, because PlaceVideo returns at once.
  if (!props_)
    panel_->Video()->SetPictureRect(std::nullopt);
  PlaceVideo();
}

void TfrMain::PlaceVideo() {
  if (!props_)
    return;
  // Without a picture or an area the picture stays where it was.
  const TVideoBounds b = props_->VideoBounds(panel_->width(), panel_->height());
  if (!b.Empty())
    panel_->Video()->SetPictureRect(QRect(QPoint(b.left, b.top), QPoint(b.right - 1, b.bottom - 1)));
}

void TfrMain::ShowZoom(int dx, int dy) {
  if (!props_)
    return;
  props_->AdjustZoom(dx, dy);
  // The OSD shows the zoom read back from the models after the adjustment, not the deltas.
  if (ctx_.models)
    Host().ShowOsd(Format("%d%% x %d%%", ctx_.models->GetInt("App.VideoProps.ZoomX"),
                          ctx_.models->GetInt("App.VideoProps.ZoomY")));
}

std::pair<int, int> TfrMain::ShownPictureSize() const {
  const QSize shown = panel_->Video()->DisplaySize();
  // An empty display size is reported as 0 x 0.
  return shown.isEmpty() ? std::pair{0, 0} : std::pair{shown.width(), shown.height()};
}

} // namespace zv
