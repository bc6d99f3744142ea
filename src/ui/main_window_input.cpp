// The main window's input: window events, keys, the mouse on the video area, the wheel and dropped files.
#include "prefs/pref_read.h"
#include "ui/main_window.h"

#include "commands/command_codes.h"
#include "commands/model_manager.h"
#include "core/format.h"
#include "core/skin_text.h"
#include "core/system_helper.h"
#include "core/text_util.h"
#include "platform/key_translation.h"
#include "playback/audio_props.h"
#include "playback/direct_show_helper.h"
#include "playback/video_props.h"
#include "playlist/playlist.h"
#include "prefs/xml_prefs.h"
#include "skin/language_manager.h"
#include "ui/alert.h"
#include "ui/builtin_bars.h"
#include "ui/command_event.h"
#include "ui/play_grid.h"
#include "ui/popup_menu.h"
#include "ui/video_panel.h"
#include "ui/video_widget.h"
#include "ui/window_geometry.h"
#include "ui/zv_caption.h"

#include <QCloseEvent>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QTime>
#include <QTimer>
#include <QWheelEvent>
#include <cmath>

namespace zv {

// ---------------------------------------------------------------------------------------------
// Events

bool TfrMain::event(QEvent* e) {
  if (e->type() == kCommandEventType) {
    int code = static_cast<TCommandEvent*>(e)->Code();
    if (!IsReservedCommand(code) && executeCommand)
      executeCommand(code);
    return true;
  }
  return QMainWindow::event(e);
}

void TfrMain::changeEvent(QEvent* e) {
  // The window manager's own minimise follows the same rules as the command.
  if (e->type() == QEvent::WindowStateChange) {
    if (!isMinimized() && isVisible() && minimising_)
      QTimer::singleShot(0, this, [this] { RestoreWindow(); }); // restored through the window manager
    else if (isMinimized() && !minimising_)
      QTimer::singleShot(0, this, [this] {
        if (isMinimized())
          MinimiseWindow();
      });
  }
  if (e->type() == QEvent::ActivationChange) {
    // The caption and the border show whether the window is active.
    border_.SetActive(isActiveWindow());
    caption_->SetActive(isActiveWindow());
    frame_->update();
    if (isActiveWindow())
      SetStayOnTop(StayOnTop());
  }
  QMainWindow::changeEvent(e);
}

void TfrMain::closeEvent(QCloseEvent* e) {
  // The user closing the window ends the program through its normal exit path.
  if (onCloseRequest && e->spontaneous()) {
    e->ignore();
    onCloseRequest();
    return;
  }
  QMainWindow::closeEvent(e);
}

bool TfrMain::AppCommand(int command) {
  if (!ctx_.prefs || !PrefBool(ctx_.prefs, "Modules.GlobalKeys.MMKeys"))
    return false;
  RunAppCommand(command);
  return true;
}

void TfrMain::RunAppCommand(int command) {
  const auto post = [this](int code) {
    if (executeCommand)
      QMetaObject::invokeMethod(
          this, [this, code] { executeCommand(code); }, Qt::QueuedConnection);
  };
  const auto run = [this](int code) {
    if (executeCommand)
      executeCommand(code);
  };
  switch (command) {
  case appMute: post(cmdMute); break;
  case appVolumeDown: post(cmdVolumeDown); break;
  case appVolumeUp: post(cmdVolumeUp); break;
  case appNextTrack:
  case appChannelDown:
    if (ctx_.playlist)
      ctx_.playlist->Next();
    break;
  case appPreviousTrack:
  case appChannelUp:
    if (ctx_.playlist)
      ctx_.playlist->Previous();
    break;
  case appStop:
  case appPause: run(cmdPause); break;
  case appPlayPause: run(Running() ? cmdPause : cmdPlay); break;
  case appPlay: run(cmdPlay); break;
  case appHelp: run(cmdHelp); break;
  case appOpen: run(cmdOpenFiles); break;
  case appClose: run(cmdExit); break;
  case appFastForward: post(cmdSeekForward); break;
  case appRewind:
    if (FileOpen() && ctx_.dsh)
      ctx_.dsh->SeekTo(0);
    break;
  default: break; // consumed without an action
  }
}

void TfrMain::keyPressEvent(QKeyEvent* e) {
  // The multimedia keys of the keyboard, before the command table.
  if (const int app = AppCommandOfKey(e->key()); app != 0 && AppCommand(app)) {
    e->accept();
    return;
  }
  // Up and Down step through the playlist while its grid has the focus.
  if (grid_ && grid_->hasFocus() && e->modifiers() == Qt::NoModifier &&
      (e->key() == Qt::Key_Up || e->key() == Qt::Key_Down)) {
    e->key() == Qt::Key_Up ? grid_->SelectPrevious() : grid_->SelectNext();
    e->accept();
    return;
  }
  if (onKeyName) {
    const std::string name = KeyEventName(*e);
    if (!WindowKey(e, name))
      onKeyName(name);
    e->accept();
    return;
  }
  QMainWindow::keyPressEvent(e);
}

bool TfrMain::WindowKey(QKeyEvent* e, const std::string& name) {
  const Qt::KeyboardModifiers mods = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  // Ctrl+Shift+Z: back to where the last relative seek started.
  if (e->key() == Qt::Key_Z && mods == (Qt::ControlModifier | Qt::ShiftModifier)) {
    if (jumpOrigin_ > 0 && FileOpen() && ctx_.dsh && Duration() > 0 && Position() > 0) {
      ctx_.dsh->SeekTo(NearestKeyFrame(jumpOrigin_));
      jumpOrigin_ = 0;
    }
    return true;
  }
  // Ctrl+Alt+Shift with F1 and F2 switch the monitor off and on, F3 opens the translators' tool,
  // F11 opens the DVD menu; with F12
  // a picture of the window for the skin's author. The keys go on to the command table as well.
  if (mods == (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier)) {
    if (e->key() == Qt::Key_F1 || e->key() == Qt::Key_F2)
      Host().MonitorPower(e->key() == Qt::Key_F2);
    if (e->key() == Qt::Key_F3)
      Host().ShowTranslator();
    if (e->key() == Qt::Key_F11) { // the disc's controls: the popup menu's DVD submenu
      menuOpen_ = true;
      menu_->OpenSubmenu(QCursor::pos(), Lang("Command.Category.9"));
    }
    if (e->key() == Qt::Key_F12 && SaveSkinShot(TSystemHelper::MyDocumentsDir() + "Zelvar_skinshot.bmp"))
      Alert(Lang("FrontEnd.SkinShot.Done"), this);
  }
  const int command = Host().KeyCommand(name);
  // The first key after a stop: play, play/pause and pause run three times in all (so that a
  // press always ends playing); a command that opens a dialog, with nothing to play, once.
  if (firstKeyAfterStop_) {
    firstKeyAfterStop_ = false;
    const bool dialog = !FileOpen() && ctx_.playlist && ctx_.playlist->Count() == 0;
    if ((command == cmdPlay || command == cmdPlayPause || command == cmdPause) && !dialog)
      for (int i = 0; i < 2; ++i)
        ExecCommand(command);
  }
  // Digits 1 to 9 seek to the current entry's bookmarks while the seek bar is enabled.
  if (mods == Qt::NoModifier && e->key() >= Qt::Key_1 && e->key() <= Qt::Key_9 && seek_->isEnabled()) {
    int64_t mark = seek_->GetMark(e->key() - Qt::Key_1);
    if (mark != 0)
      SeekTo(mark);
  }
  return false;
}

bool TfrMain::eventFilter(QObject* watched, QEvent* e) {
  if (watched == panel_) {
    switch (e->type()) {
    case QEvent::MouseButtonPress: VideoMousePress(static_cast<QMouseEvent*>(e)); return true;
    case QEvent::MouseButtonRelease: VideoMouseRelease(static_cast<QMouseEvent*>(e)); return true;
    case QEvent::MouseButtonDblClick:
      // The platform sends press, release, double click, release: the double click waits for
      // its release.
      if (static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton)
        doubleClicked_ = true;
      return true;
    case QEvent::MouseMove: VideoMouseMove(static_cast<QMouseEvent*>(e)); return true;
    case QEvent::ContextMenu: return true; // the right button's own setting decides there
    case QEvent::Resize:
      LayoutOsd();
      PlaceVideo();
      // The picture fits itself to the new area; OSD.ShowSize tells its size.
      if (FileOpen() && PrefInt(ctx_.prefs, "OSD.ShowSize") == 1)
        Host().ShowOsd(Format("%dx%d", panel_->width(), panel_->height()));
      break;
    default: break;
    }
  }
  return QMainWindow::eventFilter(watched, e);
}

void TfrMain::VideoMousePress(QMouseEvent* e) {
  const int timeout = PrefInt(ctx_.prefs, "Mouse.TimeOut");
  pointer_.Restart(timeout);
  pressGlobal_ = lastGlobal_ = e->globalPosition().toPoint();
  pressWindow_ = pos();
  menuOpen_ = false;
  if (e->button() == Qt::LeftButton && ctx_.dsh && ctx_.dsh->IsDVDMenu()) {
    // A disc's menu takes the click for its button, and nothing else happens.
    if (std::optional<QPointF> p = DiscPoint(e->position().toPoint()))
      ctx_.dsh->DVDActivateAt(p->x(), p->y());
    return;
  }
  TMouseAction a;
  if (e->button() == Qt::LeftButton) {
    TMods mods{(e->modifiers() & Qt::ShiftModifier) != 0, (e->modifiers() & Qt::ControlModifier) != 0,
               (e->modifiers() & Qt::AltModifier) != 0};
    a = LeftPress(PrefInt(ctx_.prefs, "Mouse.Left"), mods, fullScreen_, ControlPanelVisible());
  } else if (e->button() == Qt::RightButton) {
    a = RightPress(PrefInt(ctx_.prefs, "Mouse.Right"));
  } else if (e->button() == Qt::MiddleButton) {
    a = MiddlePress(PrefInt(ctx_.prefs, "Mouse.Middle"));
  }
  dragMode_ = a.drag;
  if (a.command)
    ExecCommand(a.command);
  if (a.stepWheel && ctx_.prefs) {
    int f = NextWheelFunction(PrefInt(ctx_.prefs, "Mouse.Wheel"));
    ctx_.prefs->SetInt("Mouse.Wheel", f);
    Host().ShowOsd(Lang("Config.Mouse.Wheel") + ": " + Lang(Format("Config.Mouse.Wheel.%d", f)));
  }
  UpdatePointer();
}

std::optional<QPointF> TfrMain::DiscPoint(QPoint panelPoint) const {
  const TVideoWidget* video = panel_->Video();
  if (!panel_->VideoShown())
    return std::nullopt;
  return video->PicturePointAt(video->mapFrom(panel_, panelPoint));
}

void TfrMain::VideoMouseRelease(QMouseEvent* e) {
  dragMode_ = TDragMode::None;
  if (e->button() == Qt::LeftButton && doubleClicked_) {
    doubleClicked_ = false;
    pointer_.Restart(PrefInt(ctx_.prefs, "Mouse.TimeOut"));
    if (int command = DoubleClickCommand(PrefInt(ctx_.prefs, "Mouse.LeftDbl")))
      ExecCommand(command);
  } else if (e->button() == Qt::RightButton && RightRelease(PrefInt(ctx_.prefs, "Mouse.Right")).menu) {
    OpenMenu(e->globalPosition().toPoint(), false, false);
  }
}

void TfrMain::VideoMouseMove(QMouseEvent* e) {
  const QPoint at = e->globalPosition().toPoint();
  if (at != lastGlobal_) {
    pointer_.Moved(PrefInt(ctx_.prefs, "Mouse.TimeOut"));
    menuOpen_ = false;
    UpdatePointer();
    if (ctx_.dsh && ctx_.dsh->isDVD) // the menu button under the pointer lights up
      if (std::optional<QPointF> p = DiscPoint(e->position().toPoint()))
        ctx_.dsh->DVDSelectAt(p->x(), p->y());
  }
  const QPoint step = at - lastGlobal_;
  switch (dragMode_) {
  case TDragMode::MovePicture:
  case TDragMode::ZoomPicture:
    if (props_ && !step.isNull()) {
      if (dragMode_ == TDragMode::MovePicture)
        props_->MoveOffset(step.x(), step.y());
      else
        props_->AdjustZoom(step.x(), -step.y());
    }
    break;
  case TDragMode::MoveWindow:
    if (!fullScreen_) {
      QPoint to = pressWindow_ + (at - pressGlobal_);
      QRect g = frameGeometry();
      TRect r{to.x(), to.y(), to.x() + g.width(), to.y() + g.height()};
      std::vector<TMonitor> monitors = Monitors();
      int m = ChooseMonitor(r, monitors);
      bool sticky = PrefBool(ctx_.prefs, "FrontEnd.Sticky");
      bool inside = PrefBool(ctx_.prefs, "FrontEnd.DoNotAcrossWorkArea");
      if (m >= 0 && (sticky || inside)) {
        const TMonitor& mon = monitors[static_cast<size_t>(m)];
        r = SnapWindow(r, mon.work, mon.bounds.Width(), sticky, inside);
      }
      move(r.left, r.top);
    }
    break;
  case TDragMode::None: break;
  }
  lastGlobal_ = at;
}

void TfrMain::wheelEvent(QWheelEvent* e) {
  int steps = wheelSteps_.Add(e->angleDelta().y());
  for (int i = 0; i < std::abs(steps); ++i)
    WheelStep(steps > 0);
  e->accept();
}

void TfrMain::WheelStep(bool up) {
  int zoom = 0;
  if (FileOpen() && ctx_.dsh && ctx_.dsh->DisplayWidth() > 0)
    zoom = panel_->width() * 100 / ctx_.dsh->DisplayWidth();
  TWheelAction a = WheelAction(PrefInt(ctx_.prefs, "Mouse.Wheel"), PrefBool(ctx_.prefs, "Mouse.WheelInvert"), up, zoom,
                               fullScreen_, PrefInt(ctx_.prefs, "Video.SpeedPlayRate"));
  if (a.command)
    ExecCommand(a.command);
  if (a.zoomPercent > 0)
    ZoomToPercent(a.zoomPercent);
  if (a.speedRate > 0 && ctx_.prefs) {
    ctx_.prefs->SetInt("Video.SpeedPlayRate", a.speedRate);
    Host().ShowOsd(Lang("Config.Mouse.Wheel.6") + "- " + std::to_string(a.speedRate));
    ShowSpeedPlay();
  }
}

void TfrMain::UpdatePointer() {
  const bool panels = ControlPanelVisible() || PlaylistPanelShown();
  const bool hide = !pointer_.Shown(menuOpen_, isActiveWindow(), panels, fullScreen_);
  if (hide == pointerHidden_)
    return;
  pointerHidden_ = hide;
  if (hide)
    panel_->setCursor(Qt::BlankCursor);
  else
    panel_->unsetCursor();
}

void TfrMain::dragEnterEvent(QDragEnterEvent* e) {
  if (e->mimeData()->hasUrls())
    e->acceptProposedAction();
}

void TfrMain::dropEvent(QDropEvent* e) {
  std::vector<std::string> files;
  for (const QUrl& url : e->mimeData()->urls())
    files.push_back(url.isLocalFile() ? url.toLocalFile().toStdString() : url.toString().toStdString());
  if (files.empty())
    return;
  e->acceptProposedAction();
  const QPoint at = e->position().toPoint();
  const bool intoPlaylist =
      PlaylistPanelShown() && QRect(plistPanel_->mapTo(this, QPoint(0, 0)), plistPanel_->size()).contains(at);
  Host().DropFiles(files, intoPlaylist);
}

} // namespace zv
