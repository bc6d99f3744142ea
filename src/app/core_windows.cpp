// The core's windows: the main window made and shown, the separate playlist window, the on-screen
// display and the dialogs the engine control asks for. This file builds the windows, so it
// includes ui/; the rest of the core drives the main window through IMainWindow.
#include "app/core.h"
#include "app/core_parts.h"

#include "app/deferred_engine.h"
#include "app/info_report.h"
#include "commands/command_codes.h"
#include "core/session_log.h"
#include "core/version_info.h"
#include "mediainfo/media_info.h"
#include "platform/language_names.h"
#include "playback/direct_show_helper.h"
#include "playlist/duration_sniffer.h"
#include "skin/nice_framework.h"
#include "ui/alert.h"
#include "ui/codec_dialog.h"
#include "ui/command_event.h"
#include "ui/filter_properties.h"
#include "ui/info_dialog.h"
#include "ui/jump_window.h"
#include "ui/main_window.h"
#include "ui/playlist_window.h"
#include "ui/qt_dispatcher.h"
#include "ui/subtitle_dialog.h"
#include "ui/translator_window.h"
#include "ui/video_props_dialog.h"

#include <QApplication>
#include <QGuiApplication>
#include <QSessionManager>

namespace zv {

void TCore::TWindowDeleter::operator()(TOSDManager* p) const { delete p; }
void TCore::TWindowDeleter::operator()(TfrAdvPList* p) const { delete p; }
void TCore::TWindowDeleter::operator()(TQtDispatcher* p) const { delete p; }
void TCore::TWindowDeleter::operator()(TQtCommandPoster* p) const { delete p; }
void TCore::TWindowDeleter::operator()(IMainWindowHost* p) const { delete p; }

IMainWindow* TCore::Window() const { return main_; }

ICommandPoster* TCore::Poster() const { return poster_.get(); }

void TCore::CreateMainWindow() {
  main_ = new TfrMain();
  QObject::connect(qApp, &QGuiApplication::commitDataRequest, main_, [this](QSessionManager&) { EndSession(); });
  main_->SetTitle(version_->Format("{P} {MAJ}.{MIN}{RI}") + (SessionLog().Enabled() ? " (Logging Enabled)" : ""));
  main_->SetCaptionText(version_->Format("{P} {MAJ}.{MIN}")); // "Zelvar 4.4" in the caption bar
  main_->executeCommand = [this](int code) { ExecCommand(code); };
  main_->onCloseRequest = [this] { RequestExit(); };
  main_->onKeyName = [this](const std::string& name) {
    if (commands_)
      commands_->ExecKey(name);
  };
  poster_.reset(new TQtCommandPoster(main_));
}

void TCore::ToggleSeparatePlaylist() {
  if (!playlist_)
    return;
  auto showIt = [this] {
    advPList_->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    advPList_->show();
    advPList_->raise();
    advPList_->activateWindow();
    advPList_->CopyMainState();
    models_->SetInt("Window.PlayList", 1);
  };
  if (!advPList_) {
    TAdvPListContext c;
    c.playlist = playlist_.get();
    c.prefs = prefs_.get();
    c.models = models_.get();
    c.tick = &tickNotifier_;
    c.main = main_;
    c.addFiles = [this] { ExecCommand(cmdAddFiles); };
    c.addFolder = [this] { ExecCommand(cmdAddFolder); };
    c.openFiles = [this] { ExecCommand(cmdOpenFiles); };
    c.savePlaylist = [this] { ExecCommand(cmdSavePlaylist); };
    IMediaDetector* detector = MediaInfoContext().detector;
    c.measure = [detector](const std::string& name) { return TDurationSniffer::MeasureWith(detector, name); };
    advPList_.reset(new TfrAdvPList(std::move(c)));
    advPList_->onClosed = [this] { models_->SetInt("Window.PlayList", 0); };
    showIt();
  } else if (advPList_->isVisible()) {
    advPList_->setWindowFlag(Qt::WindowStaysOnTopHint, false);
    advPList_->hide();
    models_->SetInt("Window.PlayList", 0);
    advPList_.reset();
  } else {
    showIt();
  }
}

bool TCore::CheckInfoSwitch() {
  if (!params_.HasSwitch("INFO"))
    return false;
  // The information report of the first file, on its own; the program then leaves.
  if (params_.Files().empty())
    return true;
  std::string name = params_.Files().front();
  Log("Core.CheckInfoSwitch: " + name);
  ShowInfoDialog(nullptr, InfoReportText(name, MediaInfoContext().detector));
  return true;
}

void TCore::ShowGUI() {
  TLogScope scope("TCore.ShowGUI");
  std::string skin = prefs_->GetString("FrontEnd.Skin");
  Log("Skin=<" + skin + ">");
  const bool first = !running_;
  running_ = true;
  if (first) {
    TMainContext early;
    early.prefs = prefs_.get();
    early.models = models_.get();
    early.tick = &tickNotifier_;
    main_->SetContext(early);
  }
  // The main window takes the skin's look either way (a ".ZIP" name gives the built-in one), so
  // that it is ready whenever it shows.
  main_->ApplySkin(skin);
  if (first)
    main_->PlaceAtStart();
  if (IsNiceSkinName(skin) && ShowNiceSkin(skin))
    return;
  main_->show();
  main_->update();
}

void TCore::HideGUI() {
  CloseNiceSkin();
  if (main_)
    main_->hide();
  Log("=== Application has been hidden");
}

void TCore::ReloadSkin() {
  const std::string skin = prefs_->GetString("FrontEnd.Skin");
  if (nice_ || IsNiceSkinName(skin)) {
    HideGUI();
    ShowGUI();
  } else if (main_) {
    main_->ApplySkin(skin);
  }
}

void TCore::Alert(const std::string& text) { zv::Alert(text, main_, false); }

void TCore::ShowOSD(const std::string& text) {
  Log("Core.ShowOSD(" + text + ")");
  if (osd_)
    osd_->ShowInfo(text);
}

void TCore::CreateEngineControl() {
  engine_ = std::make_unique<TDeferredEngine>();
  dispatcher_.reset(new TQtDispatcher());
  TEngineHost host;
  host.prefs = prefs_.get();
  host.dispatcher = dispatcher_.get();
  host.showOSD = [this](const std::string& t) { ShowOSD(t); };
  host.exeDir = [this] { return ExeDir(); };
  host.userDir = [this] { return UserDir(); };
  host.setCaption = [this](const std::string& t) {
    if (main_)
      main_->SetCaptionText(t);
  };
  host.playlistTitle = [this] { return playlist_ ? playlist_->CurrentTitle() : std::string(); };
  host.alert = [this](const std::string& t) { Alert(t); };
  host.showProperties = [this](std::function<eng::IFilter*()> find) {
    auto* dialog = new TfrFilterProperties(std::move(find), main_);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
  };
  host.dvdCodecDialog = [this](const std::vector<std::string>& missing) { ShowDvdCodecDialog(missing, main_); };
  host.languageName = [](const std::string& code) { return LanguageName(code); };
  dsh_ = std::make_unique<TDirectShowHelper>(*engine_, host);
}

bool TCore::SeparatePlaylistShown() const { return advPList_ && advPList_->isVisible(); }

void TCore::TickOsd() {
  if (osd_)
    osd_->Tick();
}

// The playlist windows go before the playlist; the separate one stores its place first.
void TCore::CloseToolWindows() {
  advPList_.reset();
  delete jump_.data();
  delete subDialog_.data(); // its controls are bound to the subtitle models
  delete videoDialog_.data();
  delete translator_.data(); // it reads the language table and writes its own on the way out
  if (main_)
    main_->ReleasePlaylist();
}

void TCore::DestroyMainWindow() {
  if (!main_)
    return;
  Log("Core.DestroyForm(TfrMain)");
  poster_->SetReceiver(nullptr);
  delete main_;
  main_ = nullptr;
}

} // namespace zv
