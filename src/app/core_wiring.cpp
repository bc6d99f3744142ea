// Wiring of the core to the main window and the executor: this file builds on the window's and the dialogs' interfaces,
// so it may include ui/.
#include "app/core.h"
#include "app/core_parts.h"
#include "prefs/pref_read.h"

#include "app/executor.h"
#include "app/player_services.h"
#include "app/sound_global.h"
#include "core/app_paths.h"
#include "core/format.h"
#include "core/session_log.h"
#include "platform/cpu_meter.h"
#include "platform/desktop_shell.h"
#include "platform/desktop_types.h"
#include "platform/display_modes.h"
#include "platform/screen_saver.h"
#include "platform/volumes.h"
#include "playback/direct_show_helper.h"
#include "playback/player.h"
#include "playback/sound_out.h"
#include "playback/sub_voice_player.h"
#include "playlist/duration_sniffer.h"
#include "prefs/assoc_store.h"
#include "subtitles/subtitle_model.h"
#include "ui/file_filters.h"
#include "ui/main_window.h"
#include "ui/qt_dispatcher.h"
#include "ui/translator_window.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QUrl>
#include <thread>
#include <unistd.h>

namespace zv {

// The main window's view of the program.
class TCoreWindowHost : public IMainWindowHost {
public:
  // The host holds a reference to the core, so it must not outlive it; each call reads the core's
  // members when it runs, so members made after the host (executor_, commands_, services_) are
  // seen once they exist.
  explicit TCoreWindowHost(TCore& core) : core_(core) {}
  void ShowOsd(const std::string& text) override { core_.ShowOSD(text); }
  std::string VersionTitle() override { return core_.version_->Format("{P} {MAJ}.{MIN}{RI}"); }
  std::string VersionText() override { return core_.version_->Format("{MAJ}.{MIN}{RI}"); }
  void OpenFiles() override {
    if (core_.executor_)
      core_.executor_->OpenFiles();
  }
  void DropFiles(const std::vector<std::string>& files, bool into) override { core_.DropFiles(files, into); }
  bool FullScreenSwitch() override { return core_.params_.HasSwitch("FULLSCREEN"); }
  std::string SwitchValue(const std::string& name) override { return core_.params_.GetValue(name); }
  // With a name "Play" and a key "Space" the hint is "Play (Space)"; with no key bound, the name
  // alone.
  std::string CommandHint(int code) override {
    std::string hint = TCommandCenter::CommandName(code);
    std::string key = CommandKey(code);
    return key.empty() ? hint : hint + " (" + key + ")";
  }
  std::string CommandKey(int code) override { return core_.commands_ ? core_.commands_->GetKey(code) : std::string(); }
  // Gives 0 while the command table does not exist yet.
  int KeyCommand(const std::string& name) override { return core_.commands_ ? core_.commands_->Find(name, "") : 0; }
  bool MeasuresDurations() override { return true; }
  int64_t MeasureDuration(const std::string& name) override {
    return TDurationSniffer::MeasureWith(core_.MediaInfoContext().detector, name);
  }
  // Before the executor exists, both marks are zero.
  std::pair<int64_t, int64_t> EndingMark() override {
    return core_.executor_ ? std::make_pair(core_.executor_->EndingMark(), core_.executor_->MarkedDuration())
                           : std::make_pair(int64_t{0}, int64_t{0});
  }
  std::optional<int> CpuReading() override {
    return core_.cpu_ ? std::optional<int>(core_.cpu_->Reading()) : std::nullopt;
  }
  void SetMainVolume(int volume, bool muted) override {
    // The mute flag is set before SetMainVolume runs, so that call already sees the new flag.
    core_.sound_->muted = muted;
    core_.sound_->SetMainVolume(volume);
  }
  void MonitorPower(bool on) override {
    if (core_.system_)
      core_.system_->MonitorPower(on);
  }
  // One translators' window at a time; its tables live in the user's data folder, since the
  // program's own folder is not writable once installed.
  void ShowTranslator() override {
    // A second request brings the open window to the front instead of making another one.
    if (core_.translator_) {
      core_.translator_->raise();
      core_.translator_->activateWindow();
      return;
    }
    auto* window =
        new TTranslForm(*core_.language_, DesktopPathsFromEnvironment().dataHome + "Zelvar/translations/", core_.main_);
    // Qt deletes the window when it closes; it is parented to the main window.
    window->setAttribute(Qt::WA_DeleteOnClose);
    core_.translator_ = window;
    window->show();
  }
  int SubtitleTrackShown(int stream) override {
    return core_.services_ ? core_.services_->FilmSubtitleTrack(stream) : -1;
  }
  void ToggleSubtitleTrack(int track) override {
    if (core_.services_)
      core_.services_->ToggleFilmSubtitleTrack(track);
  }
  // The drive menu's volumes are kept as listed, so that item i scans the volume it showed.
  std::vector<std::string> Drives() override {
    // The list is read again each time the menu asks, and the executor's volumes target only lists
    // the volumes itself when this list is still empty, so menu item i and scan index i refer to
    // the same volume.
    core_.menuVolumes_ = RemovableVolumes();
    std::vector<std::string> captions;
    for (const TVolume& v : core_.menuVolumes_)
      captions.push_back(VolumeCaption(v));
    return captions;
  }

private:
  TCore& core_;
};

void TCore::WireMainWindow() {
  if (!main_)
    return;
  // Without this preference cpu_ stays null, and CpuReading answers nullopt.
  if (PrefBool(prefs_.get(), "Plugins.CPUUsage.Enabled"))
    cpu_ = std::make_unique<TCPU>();
  screenSaver_ = std::make_unique<TScreenSaverGuard>(std::make_unique<TDesktopScreenSaver>());
  displayModes_ = std::make_unique<TRandrDisplayModes>();
  // The context below holds raw pointers to objects the core owns, so the prefs, playlist, helper
  // and models must already exist when this runs.
  windowHost_.reset(new TCoreWindowHost(*this));
  TMainContext ctx;
  ctx.prefs = prefs_.get();
  ctx.playlist = playlist_.get();
  ctx.dsh = dsh_.get();
  ctx.models = models_.get();
  ctx.tick = &tickNotifier_;
  ctx.screenSaver = screenSaver_.get();
  ctx.displayModes = displayModes_.get();
  ctx.host = windowHost_.get();
  main_->SetContext(std::move(ctx));
}

// The executor and what its commands act on: the windows, the file choosers, the subtitles and
// the player's services; then the links skins name and the desktop's media controls.
void TCore::WireExecutor() {
  TCommandExecutor::TTargets t;
  t.prefs = prefs_.get();
  t.window = main_;
  t.playlist = playlist_.get();
  t.dsh = dsh_.get();
  t.models = models_.get();
  t.osd = [this](const std::string& text) { ShowOSD(text); };
  t.exit = [this] { RequestExit(); };
  // Qt's "offscreen" platform has no display, so every dialog below gives up at once in that case.
  const bool headless = QGuiApplication::platformName() == "offscreen";
  // The choosers must be filled in before CreateSubtitlesAndServices, which copies t.chooseFile
  // into the subtitle host.
  AddFileChoosers(t, headless);
  t.reportFolder = DataDir() + "Report/";
  t.helpFolder = DataDir() + "Help/";
  t.audioExtensions = FileTypes().ExtensionList("A");
  t.alert = [this](const std::string& text) { Alert(text); };
  t.volumes = [this] {
    if (menuVolumes_.empty())
      menuVolumes_ = RemovableVolumes();
    std::vector<std::string> roots;
    for (const TVolume& v : menuVolumes_)
      roots.push_back(v.mountPoint);
    return roots;
  };
  t.detector = MediaInfoContext().detector;
  t.renewAudioModel = [this] {
    if (services_)
      services_->CreateAudioModel();
    if (main_)
      main_->ApplyVolume();
  };
  t.version = version_ ? version_->Format("{MAJ}.{MIN}{RI}.{B}") : std::string();
  AddToolWindows(t, headless);
  CreateSubtitlesAndServices(t);
  // t is moved here, so everything that fills t has to run before this line; LinkModels,
  // CreateMpris and RefreshHints run after the executor exists.
  executor_ = std::make_unique<TCommandExecutor>(std::move(t));
  LinkModels();
  CreateMpris();
  if (main_)
    main_->RefreshHints();
}

// The dialogs that choose files and folders, and the desktop's file operations; none answers
// without a display.
void TCore::AddFileChoosers(TCommandExecutor::TTargets& t, bool headless) {
  t.chooseFiles = [this, headless](const std::string& title, bool many) {
    // With many false, a cancelled dialog gives one empty string; the loop skips it, so a cancel
    // always yields an empty list.
    std::vector<std::string> names;
    if (headless) // nobody could answer a dialog
      return names;
    QString dir = QString::fromStdString(prefs_->GetString("FrontEnd.MediaDir"));
    QString filter = QtFileFilters(FileTypes().MediaFilter([](const char* key) { return zv::Lang(key); })).join(";;");
    QStringList chosen =
        many ? QFileDialog::getOpenFileNames(main_, QString::fromStdString(title), dir, filter)
             : QStringList{QFileDialog::getOpenFileName(main_, QString::fromStdString(title), dir, filter)};
    for (const QString& c : chosen)
      if (!c.isEmpty())
        names.push_back(c.toStdString());
    return names;
  };
  t.chooseFolder = [this, headless](const std::string& start) {
    if (headless)
      return std::string();
    QString d = QFileDialog::getExistingDirectory(main_, QString(), QString::fromStdString(start));
    // A chosen folder gets a trailing "/"; a cancel gives an empty string.
    return d.isEmpty() ? std::string() : d.toStdString() + "/";
  };
  t.findDvd = [this](std::function<void(const std::string&)> found) {
    // The search reads drives, which may take seconds to spin up; the answer comes back to the
    // window's thread, and is dropped when the window has gone meanwhile.
    {
      // The dispatcher is written under the same lock the search thread takes to read it, so the
      // result is posted only while that pointer is non-null at the moment the search ends.
      std::lock_guard<std::mutex> guard(dvdSearch_->lock);
      dvdSearch_->dispatcher = dispatcher_.get();
    }
    // The thread owns its own copy of dvdSearch_ and the callback, and nothing joins it.
    std::thread([mailbox = dvdSearch_, found = std::move(found)] {
      std::string ifo = FindDvd();
      std::lock_guard<std::mutex> guard(mailbox->lock);
      if (mailbox->dispatcher)
        mailbox->dispatcher->Post([found, ifo] { found(ifo); });
    }).detach();
  };
  t.chooseSaveFile = [this, headless](const std::string& title, const std::string& filter, const std::string& dir,
                                      const std::string& name, int& index) {
    if (headless)
      return std::string();
    QStringList filters = QtFileFilters(filter);
    // filterIndex counts from 1: index 2 with three filters preselects filters[1]; 0 or 4
    // preselects nothing.
    QString selected = index >= 1 && index <= filters.size() ? filters[index - 1] : QString();
    QString start = QString::fromStdString(dir) + QString::fromStdString(name);
    QString chosen =
        QFileDialog::getSaveFileName(main_, QString::fromStdString(title), start, filters.join(";;"), &selected);
    // indexOf gives -1 when the selected filter is not in the list, which turns into index 0.
    index = static_cast<int>(filters.indexOf(selected)) + 1;
    return chosen.toStdString();
  };
  t.openDocument = [headless](const std::string& path) {
    if (!headless)
      QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
  };
  // ShowInFileManager is never called without a display; the answer is then false.
  t.showInFileManager = [headless](const std::string& path) { return !headless && ShowInFileManager(path); };
  // Unlike the other targets, moving to the trash still runs without a display.
  t.moveToTrash = [](const std::string& path) { return MoveToTrash(path); };
  t.chooseFile = [this, headless](const std::string& title, const std::string& filter, const std::string& dir) {
    if (headless)
      return std::string();
    return QFileDialog::getOpenFileName(main_, QString::fromStdString(title), QString::fromStdString(dir),
                                        QtFileFilters(filter).join(";;"))
        .toStdString();
  };
}

// The subtitle model with the file dialog of the other file commands, the player's services and
// the OSD over both.
void TCore::CreateSubtitlesAndServices(TCommandExecutor::TTargets& t) {
  TSubtitleHost sh;
  sh.models = models_.get();
  sh.prefs = prefs_.get();
  sh.chooseFile = t.chooseFile;
  // engine_ is read when a voice player is asked for, not when the host is built.
  sh.voicePlayer = [this](const std::string& clips) -> std::unique_ptr<IVoicePlayer> {
    return std::make_unique<TSubVoicePlayer>(*engine_, clips);
  };
  subs_ = std::make_unique<TSubtitlesModel>(std::move(sh));
  TPlayerServicesHost ph;
  // A getter rather than a pointer, so the services always read the current subs_.
  ph.subtitles = [this] { return subs_.get(); };
  ph.dsh = dsh_.get();
  ph.models = models_.get();
  ph.window = main_;
  ph.prefs = prefs_.get();
  ph.dispatcher = dispatcher_.get();
  ph.osd = [this](const std::string& text) { ShowOSD(text); };
  services_ = std::make_unique<TPlayerServices>(std::move(ph));
  t.subtitles = subs_.get();
  t.services = services_.get();
  osd_.reset(
      new TOSDManager(prefs_.get(), main_, subs_.get(), [this] { return main_ ? main_->Position() : int64_t{0}; }));
  osd_->SetVideoOut(VideoOutOf(dsh_.get()));
}

} // namespace zv
