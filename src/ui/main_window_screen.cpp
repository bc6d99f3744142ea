// The main window on the screen: minimising and the tray, full screen, zoom and staying on top.
#include "prefs/pref_read.h"
#include "ui/main_window.h"

#include "commands/command_codes.h"
#include "commands/model_manager.h"
#include "core/format.h"
#include "core/session_log.h"
#include "core/text_util.h"
#include "platform/display.h"
#include "platform/display_modes.h"
#include "playback/direct_show_helper.h"
#include "playback/video_props.h"
#include "playlist/playlist.h"
#include "prefs/xml_prefs.h"
#include "skin/opti_builder.h"
#include "skin/plain_text.h"
#include "ui/about_window.h"
#include "ui/alert.h"
#include "ui/builtin_bars.h"
#include "ui/play_grid.h"
#include "ui/video_panel.h"
#include "ui/window_geometry.h"
#include "ui/zv_caption.h"

#include <QApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QIcon>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QUrl>
#include <QWindow>

namespace zv {

// ---------------------------------------------------------------------------------------------
// Minimising and the tray

void TfrMain::UpdateTrayIcon() {
  const bool wanted = PrefBool(ctx_.prefs, "FrontEnd.MinimizeToTray");
  if (!wanted) {
    delete tray_;
    tray_ = nullptr;
    return;
  }
  if (!tray_) {
    QIcon icon(":/art/tray.png");
    tray_ = new QSystemTrayIcon(icon.isNull() ? windowIcon() : icon, this);
    connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason why) {
      if (why == QSystemTrayIcon::Trigger)
        ToggleMinimised();
      else if (why == QSystemTrayIcon::Context)
        OpenMenu(QCursor::pos(), false, true);
    });
  }
  tray_->setToolTip(PlainToolTip("Zelvar " + Host().VersionText()));
  tray_->show();
}

void TfrMain::MinimiseWindow(bool hideEverything) {
  if (minimising_)
    return;
  minimising_ = true; // until the window shows again: the window manager's echo is not a second minimise
  runningBeforeMinimise_ = Running();
  if (runningBeforeMinimise_ && FileOpen() && (hideEverything || (PrefBool(ctx_.prefs, "OnMinimize.Pause"))))
    ShowPaused();
  hiddenByBossKey_ = hideEverything;
  bool toTray = PrefBool(ctx_.prefs, "FrontEnd.MinimizeToTray");
  if (toTray && !QSystemTrayIcon::isSystemTrayAvailable()) {
    Log("TfrMain.MinimiseWindow: no notification area, minimised normally");
    toTray = false;
  }
  if (toTray) {
    UpdateTrayIcon();
    inTray_ = true;
    if (hideEverything && tray_)
      tray_->hide();
    hide(); // the task bar's button goes with the window
  } else if (hideEverything) {
    hiddenDialogs_.clear();
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w != this && w->isVisible() && w->isWindow() && !w->inherits("QMenu")) {
        hiddenDialogs_.emplace_back(w);
        w->hide();
      }
    hide();
  } else {
    showMinimized();
  }
}

void TfrMain::RestoreWindow() {
  minimising_ = false;
  if (inTray_ && tray_)
    tray_->show();
  inTray_ = false;
  hiddenByBossKey_ = false;
  BringToFront();
  for (const QPointer<QWidget>& w : hiddenDialogs_)
    if (w)
      w->show();
  hiddenDialogs_.clear();
  if (runningBeforeMinimise_ && FileOpen() && PrefBool(ctx_.prefs, "OnMinimize.RestorePlayback") &&
      playState_ == TPlayState::Paused)
    ShowPlaying();
  runningBeforeMinimise_ = false;
}

void TfrMain::ShowAbout(const std::string& caption) {
  TAboutContext c;
  c.caption = caption;
  if (builder_)
    c.buildSkinPanel = [this](QWidget* parent) { return builder_->BuildDef("WndAbout", parent); };
  c.help = [this] { ExecCommand(cmdHelp); };
  c.openUrl = [](const std::string& url) {
    if (QGuiApplication::platformName() != "offscreen")
      QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
  };
  TfrAbout about(std::move(c), this);
  about.adjustSize();
  about.move(AboutPosition(frameGeometry(), about.frameSize()));
  // Above the window when the window is above the others.
  if (fullScreen_ || StayOnTop())
    about.setWindowFlag(Qt::WindowStaysOnTopHint);
  about.exec();
}

void TfrMain::ToggleMinimised() {
  if (isVisible() && !isMinimized())
    MinimiseWindow();
  else
    RestoreWindow();
}

void TfrMain::ControlPanelCommand() {
  fullScreenFlags_.panelsPinned = !fullScreenFlags_.panelsPinned;
  TogglePanels();
}

void TfrMain::ToggleBookmarks() {
  bool on = !(PrefBool(ctx_.prefs, "Playlist.ShowBookmarks"));
  if (ctx_.prefs)
    ctx_.prefs->SetBool("Playlist.ShowBookmarks", on);
  if (grid_)
    grid_->SetShowBookmarks(on);
  UpdateButtons();
}

QRect TfrMain::VideoGlobalRect() const { return QRect(panel_->mapToGlobal(QPoint(0, 0)), panel_->size()); }

void TfrMain::PlaceVideoRect(QRect video) {
  SetVideoArea(video.size());
  LayoutRegions();
  move(video.topLeft() - panel_->mapTo(this, QPoint(0, 0)) - (geometry().topLeft() - frameGeometry().topLeft()));
}

std::vector<TMonitor> TfrMain::Monitors() {
  std::vector<TMonitor> monitors;
  for (QScreen* sc : QGuiApplication::screens()) {
    QRect g = sc->geometry(), w = sc->availableGeometry();
    monitors.push_back(TMonitor{TRect{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()},
                                TRect{w.left(), w.top(), w.left() + w.width(), w.top() + w.height()}});
  }
  return monitors;
}

void TfrMain::EnterFullScreen() {
  if (fullScreen_)
    return;
  videoRect_ = VideoGlobalRect();
  fullScreen_ = true;
  border_.SetFramed(false);
  panel_->SetFullScreen(true);
  if (modeSwitch_ && PrefBool(ctx_.prefs, "Video.ChangeResolution"))
    modeSwitch_->Enter(PrefInt(ctx_.prefs, "Video.ChangeResolution.Width"),
                       PrefInt(ctx_.prefs, "Video.ChangeResolution.Height"));
  // The monitor nearest the window's centre, relative to the monitors' sizes.
  QRect g = frameGeometry();
  int chosen = ChooseMonitor(TRect{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()}, Monitors());
  QList<QScreen*> screens = QGuiApplication::screens();
  if (chosen >= 0 && chosen < screens.size() && windowHandle() && windowHandle()->screen() != screens[chosen]) {
    windowHandle()->setScreen(screens[chosen]);
    move(screens[chosen]->geometry().topLeft());
  }
  caption_->setVisible(!cpanel_->isHidden() && !(PrefBool(ctx_.prefs, "FrontEnd.NeverFullScrCaption")));
  showFullScreen();
  ApplySizeLimits();
  // Nobody answers the toolkit's request on an X server without a window manager: the window
  // covers its screen itself (leaving puts it back where it was, as with one).
  managerShowsFullScreen_ = QGuiApplication::platformName() != "xcb" || WindowManagerShowsFullScreen();
  if (!managerShowsFullScreen_)
    if (QScreen* sc = screen()) {
      setGeometry(sc->geometry());
      raise();
    }
  SetStayOnTop(StayOnTop());
  LayoutRegions();
  UpdateButtons();
}

void TfrMain::LeaveFullScreen() {
  if (!fullScreen_)
    return;
  fullScreen_ = false;
  border_.SetFramed(true);
  panel_->SetFullScreen(false);
  if (modeSwitch_)
    modeSwitch_->Leave();
  showNormal();
  caption_->setVisible(!cpanel_->isHidden() || (PrefBool(ctx_.prefs, "FrontEnd.AlwaysWindowCaption")));
  ApplySizeLimits();
  PlaceVideoRect(videoRect_);
  SetStayOnTop(StayOnTop());
  UpdateButtons();
}

// The full-screen command's view of the window.
class TFullScreenTarget : public IFullScreenWindow {
public:
  explicit TFullScreenTarget(TfrMain& w) : w_(w) {}
  bool InFullScreen() const override { return w_.FullScreen(); }
  bool PanelShown() const override { return w_.ControlPanelVisible(); }
  void Enter() override { w_.EnterFullScreen(); }
  void Leave() override { w_.LeaveFullScreen(); }
  void Toggle() override { w_.TogglePanels(); }

private:
  TfrMain& w_;
};

bool TfrMain::FullScreenSettled() const {
  if (!windowHandle() || QGuiApplication::platformName() != "xcb")
    return true;                // no window manager between the request and the result
  if (!managerShowsFullScreen_) // the window's own size is the whole answer
    return fullScreen_ ? screen() && geometry() == screen()->geometry() : geometry().size() == settleSize_;
  const bool managed = WindowManagerFullScreen(winId());
  if (fullScreen_)
    return managed && screen() && geometry() == screen()->geometry();
  return !managed && geometry().size() == settleSize_;
}

void TfrMain::ToggleFullScreen() {
  if (THoverButton* b = Button(cmdFullScreen); b && !b->isEnabled())
    return;
  // The window manager answers a change of full screen later; a second change asked before it
  // has (a double press) waits for that answer, or the two could cross and leave the window at
  // the wrong size.
  if (settling_.isActive() && !FullScreenSettled()) {
    ++queuedToggles_;
    return;
  }
  TFullScreenPrefs prefs;
  if (ctx_.prefs) {
    prefs.rememberMode = StrToIntDef(ctx_.prefs->GetString("FrontEnd.RememberPanelsState"), 0);
    prefs.onOpenFullScreen = PrefBool(ctx_.prefs, "OnOpen.FullScreen");
    prefs.hoverPanel = PrefBool(ctx_.prefs, "Mouse.HoverCPanel");
  }
  TFullScreenTarget target(*this);
  RunFullScreenCommand(target, fullScreenFlags_, prefs);
  LayoutRegions();
  settleSize_ = size();
  settling_.start();
  settleDeadline_ = QDeadlineTimer(500);
}

void TfrMain::OnSettling() {
  // The window manager shows the window in full screen, but the size it gave it has not come
  // through after 30 ms (the placement after leaving full screen, still on its way when full
  // screen was asked again, crossed it): ask for the screen's size again.
  if (fullScreen_ && screen() && geometry() != screen()->geometry() && WindowManagerFullScreen(winId()) &&
      settleDeadline_.remainingTime() < 470)
    setGeometry(screen()->geometry());
  if (!FullScreenSettled() && !settleDeadline_.hasExpired())
    return;
  settling_.stop();
  if (queuedToggles_ > 0) {
    --queuedToggles_;
    ToggleFullScreen();
  }
}

void TfrMain::ZoomToPercent(int percent) {
  if (!FileOpen() || !ctx_.dsh || ctx_.dsh->DisplayWidth() <= 0)
    return;
  LeaveFullScreen();
  QScreen* sc = screen() ? screen() : QGuiApplication::primaryScreen();
  QRect g = sc ? sc->geometry() : QRect(0, 0, 1920, 1080), w = sc ? sc->availableGeometry() : g;
  QRect desktop = sc ? sc->virtualGeometry() : g;
  TMonitor monitor{TRect{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()},
                   TRect{w.left(), w.top(), w.left() + w.width(), w.top() + w.height()}};
  QSize extra = ExtraSize();
  TSize area = ZoomedArea(TSize{ctx_.dsh->DisplayWidth(), ctx_.dsh->VideoHeight()}, percent, monitor,
                          TSize{extra.width(), extra.height()}, TSize{desktop.width(), desktop.height()});
  SetVideoArea(QSize(area.width, area.height));
}

void TfrMain::ResizeToVideo() { ZoomToPercent(-1); }

void TfrMain::OriginalSize() {
  if (FileOpen() && props_) {
    props_->SetAspectRatio(0, 0);
    props_->SetZoom(100, 100);
    props_->MoveOffset(-props_->PanX(), -props_->PanY()); // announces the changed geometry
    ZoomToPercent(-1);
  } else {
    LeaveFullScreen();
  }
  LayoutRegions();
  CenterWindow();
  Host().ShowOsd(Format("%dx%d", panel_->width(), panel_->height()));
}

void TfrMain::CenterWindow() {
  QRect work = screen() ? screen()->availableGeometry() : QRect(0, 0, 1920, 1080);
  int left = work.left() + (work.width() - frameGeometry().width()) / 2;
  int top = work.top() + (work.height() - frameGeometry().height()) / 2;
  move(left, top);
  Log(Format("TfrMain.CenterForm(%d, %d) %dx%d", left, top, width(), height()));
}

void TfrMain::SetStayOnTop(bool on) {
  bool top = on || (fullScreen_ && PrefBool(ctx_.prefs, "Video.StayOnTopInFullScreenMode"));
  // Through the native window's flag: setting the widget's flags would re-create the window.
  if (windowHandle())
    windowHandle()->setFlag(Qt::WindowStaysOnTopHint, top);
  else
    setWindowFlag(Qt::WindowStaysOnTopHint, top);
}

bool TfrMain::StayOnTop() const { return PrefBool(ctx_.prefs, "FrontEnd.StayOnTop"); }

void TfrMain::ToggleStayOnTop() {
  bool on = !StayOnTop();
  if (ctx_.prefs)
    ctx_.prefs->SetBool("FrontEnd.StayOnTop", on);
  SetStayOnTop(on);
  if (ctx_.models)
    ctx_.models->SetInt("App.StayOnTop", on ? 1 : 0);
  UpdateButtons();
}

} // namespace zv
