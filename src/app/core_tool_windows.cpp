// The tool windows the executor's commands open: each made once, placed by the main window and
// brought to the front. It builds the dialogs, so it includes ui/.
#include "app/core.h"
#include "app/core_parts.h"

#include "app/executor.h"
#include "core/error.h"
#include "core/format.h"
#include "core/session_log.h"
#include "platform/cpu_meter.h"
#include "playback/direct_show_helper.h"
#include "playback/sound_out.h"
#include "playlist/duration_sniffer.h"
#include "ui/alert.h"
#include "ui/audio_props_dialog.h"
#include "ui/filter_graph_dialog.h"
#include "ui/info_dialog.h"
#include "ui/jump_window.h"
#include "ui/main_window.h"
#include "ui/playlist_window.h"
#include "ui/shutdown_window.h"
#include "ui/subtitle_dialog.h"
#include "ui/video_props_dialog.h"

#include <QScreen>
#include <unistd.h>

namespace zv {

namespace {

// A dialog placed by the main window: beside it (on its right when that fits, else on its left)
// or over its middle, and moved whole onto the main window's screen.
void PlaceByMainWindow(QWidget* dialog, QWidget* main, bool beside) {
  if (!main)
    return;
  dialog->adjustSize();
  const QRect frame = main->frameGeometry();
  const QRect screen = main->screen() ? main->screen()->availableGeometry() : frame;
  const QSize size = dialog->frameGeometry().size();
  QPoint at = frame.center() - QPoint(size.width() / 2, size.height() / 2);
  if (beside)
    at = QPoint(frame.right() + 1 + size.width() <= screen.right() ? frame.right() + 1 : frame.left() - size.width(),
                frame.top());
  dialog->move(std::clamp(at.x(), screen.left(), std::max(screen.left(), screen.right() - size.width())),
               std::clamp(at.y(), screen.top(), std::max(screen.top(), screen.bottom() - size.height())));
}

// Shows a tool window, in front and with the focus.
void ShowAndRaise(QWidget* window) {
  window->show();
  window->raise();
  window->activateWindow();
}

} // namespace

// The machine goes off: the playing file's state and the preferences are stored first; when the
// machine refuses (the user was told why), the program stays.
void TCore::PowerOffNow() {
  EndSession();
  SavePrefs();
  if (system_->PowerOff())
    RequestExit();
}

void TCore::AddPowerTargets(TCommandExecutor::TTargets& t) {
  t.shutdown = [this] {
    if (shutdown_) { // asked again while the count runs: at once
      shutdown_->PowerOffNow();
      return;
    }
    TfrShutdown dialog(main_);
    shutdown_ = &dialog;
    dialog.powerOff = [this] { PowerOffNow(); };
    dialog.exec();
  };
  t.hibernate = [this] {
    EndSession();
    SavePrefs();
    system_->Hibernate();
  };
  t.monitorPowerLater = [this] { system_->MonitorPowerLater(); };
}

void TCore::AddToolWindows(TCommandExecutor::TTargets& t, bool headless) {
  AddPowerTargets(t);
  t.showAbout = [this] {
    if (main_)
      main_->ShowAbout(version_->Format("{P} {MAJ}.{MIN}{RI} (build {B})"));
  };
  t.showInfo = [this](const std::string& report) { ShowInfoDialog(main_, report); };
  t.togglePlaylist = [this] { ToggleSeparatePlaylist(); };
  t.showJumpToFile = [this] {
    if (jump_)
      jump_->close();
    auto* jump = new TfrJumpToFile(*playlist_, main_);
    jump->setAttribute(Qt::WA_DeleteOnClose);
    jump->setWindowFlag(Qt::WindowStaysOnTopHint);
    jump_ = jump;
    ShowAndRaise(jump);
  };
  t.showSubtitleDialog = [this] {
    if (!subDialog_) {
      TSubtitleDialogHost host;
      host.models = models_.get();
      host.prefs = prefs_.get();
      host.applyFont = [this](int stream, const QFont& font, QColor colour) {
        if (main_)
          main_->SetSubtitleFace(stream, font, colour);
      };
      subDialog_ = new TfrSubtitles(std::move(host), main_);
      subDialog_->setAttribute(Qt::WA_DeleteOnClose);
      PlaceByMainWindow(subDialog_, main_, true);
    }
    ShowAndRaise(subDialog_);
  };
  t.showAudioProps = [this] {
    if (!audioDialog_) {
      audioDialog_ = new TfrAudioProps(*models_, prefs_.get(), main_);
      PlaceByMainWindow(audioDialog_, main_, true);
    }
    ShowAndRaise(audioDialog_);
  };
  t.showVideoProps = [this] {
    if (!videoDialog_) {
      TVideoPropsHost host;
      host.models = models_.get();
      host.prefs = prefs_.get();
      host.dsh = dsh_.get();
      host.window = main_;
      host.osd = [this](const std::string& text) { ShowOSD(text); };
      videoDialog_ = new TfrVideoProps(std::move(host), main_);
      PlaceByMainWindow(videoDialog_, main_, false);
    }
    ShowAndRaise(videoDialog_);
  };
  t.showPreferences = [this, headless] {
    if (headless) { // nobody could answer the dialog
      Log("Core.Preferences: no display");
      return TCommandExecutor::TTargets::TPrefsOutcome{};
    }
    return ShowPreferences();
  };
  t.showFilters = [this] {
    auto* filters = new TfrFilters(dsh_.get(), main_);
    filters->setAttribute(Qt::WA_DeleteOnClose);
    filters->afterProperties = [this] {
      if (!main_ || !main_->Running() || !dsh_->Graph())
        return;
      try {
        dsh_->Run();
      } catch (const EZvError& e) {
        Log(std::string("!Filters: ") + e.what());
      }
    };
    PlaceByMainWindow(filters, main_, false);
    filters->show();
  };
  t.confirmRestart = [this, headless] {
    const std::string text = Lang("Core.Alert.Restart.String1") + "\r\n" + Lang("Core.Alert.Restart.String2");
    if (headless) {
      Alert(text);
      return false;
    }
    return ConfirmAlert(text, main_);
  };
  t.playlistWindowFollow = [this] {
    if (advPList_)
      advPList_->CopyMainState();
  };
}

} // namespace zv
