#include "app/core.h"
#include "app/core_parts.h"

#include "app/executor.h"
#include "app/info_report.h"
#include "app/player_services.h"
#include "app/sound_global.h"
#include "commands/command_codes.h"
#include "core/app_paths.h"
#include "core/atomic_file.h"
#include "core/day_clock.h"
#include "core/error.h"
#include "core/format.h"
#include "core/session_log.h"
#include "core/text_codec.h"
#include "core/text_util.h"
#include "core/update_check.h"
#include "mediainfo/gst_media_detector.h"
#include "mediainfo/media_info.h"
#include "platform/cpu_meter.h"
#include "platform/desktop_shell.h"
#include "platform/desktop_types.h"
#include "platform/display_modes.h"
#include "platform/download.h"
#include "platform/global_keys.h"
#include "platform/language_names.h"
#include "platform/mpris.h"
#include "platform/screen_saver.h"
#include "platform/volumes.h"
#include "platform/win_irc.h"
#include "platform/winamp_bridge.h"
#include "playback/direct_show_helper.h"
#include "playback/engine/gst_engine.h"
#include "playback/player.h"
#include "playback/sound_out.h"
#include "playback/sub_voice_player.h"
#include "playlist/duration_sniffer.h"
#include "prefs/assoc_store.h"
#include "prefs/media_store.h"
#include "prefs/prefs_setup.h"
#include "prefs/store_folder.h"
#include "subtitles/subtitle_model.h"
#include "ui/about_window.h"
#include "ui/alert.h"
#include "ui/audio_props_dialog.h"
#include "ui/codec_dialog.h"
#include "ui/command_event.h"
#include "ui/config_dialog.h"
#include "ui/file_filters.h"
#include "ui/filter_graph_dialog.h"
#include "ui/filter_properties.h"
#include "ui/info_dialog.h"
#include "ui/jump_window.h"
#include "ui/main_window.h"
#include "ui/osd_manager.h"
#include "ui/osd_panel.h"
#include "ui/play_grid.h"
#include "ui/playlist_window.h"
#include "ui/qt_dispatcher.h"
#include "ui/subtitle_dialog.h"
#include "ui/video_panel.h"
#include "ui/video_props_dialog.h"

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QSessionManager>
#include <QTimer>
#include <filesystem>
#include <random>
#include <sys/resource.h>
#include <unistd.h>

namespace zv {

namespace fs = std::filesystem;

namespace {
TCore* g_core = nullptr;
} // namespace

bool SetProcessPriority(bool high) { return ::setpriority(PRIO_PROCESS, 0, high ? -5 : 0) == 0; }

std::string CurrentDir() {
  std::error_code ec;
  std::string d = fs::current_path(ec).string();
  return ec ? std::string() : d;
}

TCore* Core() { return g_core; }

TCore::TCore(std::vector<std::string> argv) : argv_(std::move(argv)) { g_core = this; }

TCore::TStart TCore::Create() {
  TLogScope scope("Core.Create");
  std::random_device rd;
  std::srand(rd());
  Log("System.CmdLine=" + TCmdParams::JoinArguments(argv_));
  system_ = std::make_unique<TSystemHelper>();
  font_ = std::make_unique<TFontHelper>();
  params_ = TCmdParams(argv_);
  version_ = std::make_unique<TFileVersionInfo>(ExePath());
  Log("=== " + version_->Format("{P} {MAJ}.{MIN}{RI} (build {B})") + " ===");
  RemoveStaleSaves();
  LoadPrefs();
  UpgradePrefs(document_, version_->Format("{B}"), DefaultPrefsEnvironment());
  prefs_ = std::make_unique<TXMLPrefs>(document_.Root());
  startTime_ = LocalDayCountMillis();

  if (params_.HasSwitch("INSTALL") || params_.HasSwitch("UNINSTALL")) {
    CreateFileTypeIntegrator();
    if (params_.HasSwitch("INSTALL")) {
      TLogScope types("Core.InstallTypes");
      FileTypes().InstallTypes();
    } else {
      TLogScope types("Core.UninstallTypes");
      FileTypes().UninstallTypes();
    }
    FreeFileTypeIntegrator();
    return TStart::Exit;
  }
  if (CheckForSecondCopy() == TStart::Exit)
    return TStart::Exit;

  models_ = std::make_unique<TModelManager>();
  // The application logic that links models to commands joins here with command execution.
  language_ = std::make_unique<TLanguageManager>();
  SetLanguageManager(language_.get());
  LoadLanguage();

  models_->Register("App.Exit", std::make_unique<TCommandModel>([this] {
                      // Remembered: a request that arrives before the message loop runs (while
                      // the start-up adds a long list) ends the program when the start-up ends.
                      exitRequested_ = true;
                      if (playlist_)
                        playlist_->StopAdding();
                      if (prefs_->GetBool("PlayList.EraseOnExit") && playlist_)
                        playlist_->Clear();
                      // exit() leaves the loop directly; quit() would first ask every window to close.
                      QMetaObject::invokeMethod(
                          qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
                    }));
  QApplication::setApplicationName(QString::fromStdString(version_->Format("{P} {MAJ}.{MIN}")));
  if (params_.HasSwitch("SKIN"))
    prefs_->SetString("FrontEnd.Skin", params_.GetValue("SKIN"));
  return TStart::Run;
}

TCore::~TCore() {
  {
    TLogScope scope("Core.Destroy");
    if (models_)
      models_->Unregister("App.Exit");
    SetLanguageManager(nullptr);
    language_.reset();
    models_.reset();
    // Only a run that showed its window writes the preferences; early exits leave them alone.
    if (running_)
      SavePrefs();
    prefs_.reset();
    proxy_.reset();
    version_.reset();
    font_.reset();
    system_.reset();
  }
  g_core = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Windows

void TCore::EndSession() {
  // The desktop session ends: what the next run needs of the current file is written now, and
  // the player stores the file's own settings as it closes.
  TLogScope scope("Core.EndSession");
  if (playlist_ && main_ && main_->FileOpen())
    if (auto* player = dynamic_cast<TPlayer*>(playlist_->Player())) {
      int current = playlist_->CurrentIndex();
      if (current >= 0)
        player->StoreMediaCache(playlist_->Items(current).FileName);
    }
  if (playlist_)
    playlist_->Stop();
  QCoreApplication::processEvents();
}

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
  poster_ = std::make_unique<TQtCommandPoster>(main_);
}

TExplorerIntegrator TCore::FileTypes() const {
  return TExplorerIntegrator(document_.Root() ? document_.Root()->FindChild("FileTypes") : nullptr,
                             TAssocSetup{assocStore_.get(), ExePath(), ExeDir(), desktopTypes_.get()});
}

void TCore::CreateFileTypeIntegrator() {
  std::string dir = TSystemHelper::UserAppDataDir();
  if (dir.empty()) {
    Log("Core: no user data folder; file types cannot be associated");
    return;
  }
  assocStore_ = std::make_unique<TFileAssocStore>(dir + "Zelvar/Associations.xml");
  desktopTypes_ = std::make_unique<TDesktopFileTypes>(*assocStore_, DesktopPathsFromEnvironment(), ExePath(), [] {
    QFile icon(":/art/zelvar.png");
    return icon.open(QIODevice::ReadOnly) ? icon.readAll().toStdString() : std::string();
  });
  if (int n = RemoveStaleTemporaryFiles(dir + "Zelvar/", {"Associations.xml"}) + desktopTypes_->RemoveUnfinishedSaves())
    Log(Format("Core: removed %d unfinished save(s) of the file types", n));
}

void TCore::FreeFileTypeIntegrator() {
  desktopTypes_.reset();
  assocStore_.reset(); // what changed is written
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
    advPList_ = std::make_unique<TfrAdvPList>(std::move(c));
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

TMediaInfoContext TCore::MediaInfoContext() {
  static TGstMediaDetector detector; // stateless, shared by every reader
  TMediaInfoContext context;
  context.detector = &detector;
  context.playlistCount = [this] { return playlist_ ? playlist_->Count() : 0; };
  context.playlistCurrent = [this] { return playlist_ ? playlist_->CurrentIndex() : -1; };
  // The stream that plays, described by what it told of itself.
  context.networkStream = [this](const std::string& name) -> std::optional<TNetStreamInfo> {
    if (!dsh_ || !dsh_->IsURL() || !dsh_->Graph() || !playlist_)
      return std::nullopt;
    int current = playlist_->CurrentIndex();
    if (current < 0 || playlist_->Items(current).FileName != name)
      return std::nullopt;
    return dsh_->NetStream();
  };
  return context;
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
  running_ = true;
  TMainContext early;
  early.prefs = prefs_.get();
  early.models = models_.get();
  early.tick = &tickNotifier_;
  main_->SetContext(early);
  main_->ApplySkin(skin);
  main_->PlaceAtStart();
  main_->show();
  main_->update();
}

void TCore::HideGUI() {
  if (main_)
    main_->hide();
  Log("=== Application has been hidden");
}

void TCore::RequestExit() {
  if (models_)
    models_->Execute("App.Exit");
  else
    exitRequested_ = true;
}

void TCore::Alert(const std::string& text) { zv::Alert(text, main_, false); }

void TCore::ShowOSD(const std::string& text) {
  Log("Core.ShowOSD(" + text + ")");
  if (osd_)
    osd_->ShowInfo(text);
}

void TCore::LogError(int32_t code, const std::string& text) {
  if (code < 0)
    Log(Format("!E:%.8x (%s)", code, text));
}

void TCore::ExecCommand(int code) {
  if (executor_)
    executor_->ExecCommand(code);
  else if (code == cmdExit) // before the executor exists, exiting works already
    RequestExit();
  else
    Log(Format("Core.ExecCommand(%d)", code));
}

// ---------------------------------------------------------------------------------------------
// Modules

void TCore::LoadModules() {
  TLogScope scope("Core.LoadModules");
  // The steps in the order each needs its predecessors; a step with a name is told in the session
  // log first. Steps the window takes itself (the tray icon, the cover) are told where they always
  // were, with nothing to do here.
  static constexpr struct {
    const char* name;
    void (TCore::*run)();
  } kSteps[] = {
      {nullptr, &TCore::LoadStores},
      {nullptr, &TCore::CreateEngineControl},
      {nullptr, &TCore::LoadOptionalModules},
      {nullptr, &TCore::CreateSound},
      {nullptr, &TCore::ApplyPriority},
      {"CPU.Create", nullptr},
      {"PlayList", &TCore::LoadPlaylist},
      {"WinIRC", nullptr},
      {"Main.Initialize", &TCore::WireMainWindow},
      {"TCommandCenter", &TCore::CreateCommandCenter},
      {nullptr, &TCore::CreateRemote},
      {"TExplorerIntegrator", &TCore::CreateFileTypeIntegrator},
      {"WinAMP", &TCore::CreatePluginBridge},
      {"Models Linkage", &TCore::WireExecutor},
      {"Timer", &TCore::StartTimer},
      {"InitAutoSave", &TCore::InitAutoSave},
      {"CheckUpdates", &TCore::CheckUpdates},
      {"AddTrayIcon", nullptr},
      {"LoadCover", nullptr},
  };
  for (const auto& step : kSteps) {
    if (step.name)
      Log(std::string("Core.LoadModules: ") + step.name);
    if (step.run)
      (this->*step.run)();
  }
}

// The media cache and the per-file settings.
void TCore::LoadStores() {
  auto folder = [this] { return StoreFolder(*prefs_); };
  mediaCache_ = std::make_unique<TMediaCache>(folder);
  mediaCache_->Load();
  mediaSettings_ = std::make_unique<TMediaSettings>(folder);
  mediaSettings_->Load();
}

// The optional modules of the preferences: the global hot keys.
void TCore::LoadOptionalModules() {
  modules_ = std::make_unique<TModuleManager>(*prefs_);
  modules_->RegisterModule("GlobalKeys", [this](const std::string& name, std::unique_ptr<TXMLPrefs> s) {
    auto module = std::make_unique<THotKeyModule>(name, std::move(s));
    module->make = [this] {
      // The keys stored in the document's own GlobalKeys element, each with its action's name.
      std::vector<TGlobalKeys::TStoredKey> keys;
      if (TXMLNode* stored = prefs_->Element()->FindChild("GlobalKeys"))
        for (const auto& child : stored->Children())
          if (child->Name() == "Keys")
            keys.push_back({child->GetAttr("Name"), child->GetAttr("Key")});
      return std::make_unique<TGlobalKeys>(MakeX11HotKeys(), keys, [this](int code) {
        if (poster_)
          poster_->PostCommand(code);
      });
    };
    module->keys = module->make();
    return module;
  });
  modules_->RegisterModule("Stub", [](const std::string& name, std::unique_ptr<TXMLPrefs> s) {
    return std::make_unique<TModule>(name, std::move(s));
  });
  modules_->LoadAll();
}

// Sound output; the subtitle model joins with the window.
void TCore::CreateSound() {
  TSoundGlobalHost sh;
  sh.prefs = prefs_.get();
  sh.engine = engine_.get();
  sh.osd = [this](const std::string& t) { ShowOSD(t); };
  sh.after = [this](int ms, std::function<void()> work) { QTimer::singleShot(ms, this, std::move(work)); };
  sound_ = std::make_unique<TSoundGlobal>(std::move(sh));
}

void TCore::ApplyPriority() {
  if (prefs_->GetBool("Core.HighPriority") && !SetProcessPriority(true))
    Log("Core.LoadModules: the system refused the high priority");
}

void TCore::LoadPlaylist() {
  CreatePlaylist();
  playlist_->AddFromZVP(StoreFileToRead(UserDir() + "ZV.zvp"));
}

void TCore::CreateCommandCenter() {
  commands_ = std::make_unique<TCommandCenter>(*prefs_, *poster_);
  commands_->showOSD = [this](const std::string& t) { ShowOSD(t); };
}

void TCore::StartTimer() {
  timer_ = new QTimer(this);
  connect(timer_, &QTimer::timeout, this, [this] { OnTick(); });
  timer_->start(100);
}

void TCore::InitAutoSave() {
  if (main_) {
    main_->SetPlaylistWidth(StrToIntDef(prefs_->GetString("Playlist.InternalPlaylistWidth"), 160));
    if (prefs_->GetBool("PlayList.OpenState.Enabled") && !prefs_->GetBool("PlayList.OpenState.wasClosed"))
      main_->ShowPlaylistPanel(true);
  }
  int pos = StrToIntDef(prefs_->GetString("PlayList.PlayPos"), -1);
  if (playlist_ && pos >= 0 && pos < playlist_->Count()) {
    playlist_->SetCurrent(pos);
    playlist_->Items(pos).Selected = true;
  }
  if (prefs_->GetBool("PlayList.ShuffleOn") && commands_)
    commands_->Post(cmdShuffle);
}

void TCore::CreateEngineControl() {
  engine_ = std::make_unique<eng::TGstEngine>();
  dispatcher_ = std::make_unique<TQtDispatcher>();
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

void TCore::CreatePlaylist() {
  playlistHost_ = MakeCorePlaylistHost(*this);
  playlist_ = std::make_unique<TPlayList>(*prefs_, *playlistHost_, mediaCache_.get());
  models_->Register("PlayList", std::make_unique<TObjectModel>(playlist_.get()));
  playlist_->onChange = [this] {
    if (TModel* m = models_->GetModel("PlayList"))
      m->Notify();
  };
  // "/CLOSE": this run closes the player at the end of the list, without changing the setting.
  if (params_.HasSwitch("CLOSE"))
    playlist_->endActionOverride = 1;
}

void TCore::DropFiles(const std::vector<std::string>& files, bool intoPlaylist) {
  if (!playlist_)
    return;
  if (playlist_->Adding()) {
    // The list is being filled: the drop follows once that has ended.
    QTimer::singleShot(50, this, [this, files, intoPlaylist] { DropFiles(files, intoPlaylist); });
    return;
  }
  if (intoPlaylist) {
    playlist_->AddList(files);
    return;
  }
  playlist_->Clear();
  playlist_->AddList(files);
  playlist_->SetCurrent(0);
  playlist_->Play();
}

void TCore::CheckUpdates() {
  if (!prefs_->GetBool("Core.NotifyNewVerAvailable"))
    return;
  std::string url = prefs_->GetString("Core.UpdateURL");
  if (url.empty())
    return;
  std::string dir = FolderIsWritable(ExeDir()) ? ExeDir() : UserDir();
  std::string file = dir + "autoupdate.xml";
  downloader_ = std::make_unique<TDownloader>();
  downloader_->DownloadFile(url, file, 10000, [this, file](bool ok, int status) {
    Log(Format("Core.CheckUpdates: downloaded=%d status=%d", ok ? 1 : 0, status));
    if (!ok || !prefs_)
      return;
    TXMLTree doc;
    if (!doc.LoadFromFile(file))
      return;
    TXMLPrefs p(doc.Root());
    std::string official = p.GetString("Official.Version");
    std::string beta = p.GetString("Beta.Version");
    int betaBuild = p.GetInt("Beta.build");
    TUpdateVerdict v = CompareUpdateVersions(version_->LongVersion(), official, beta, betaBuild,
                                             StrToIntDef(version_->Format("{B}"), 0),
                                             prefs_->GetBool("Core.NotifyNewBetaVerAvailable"));
    if (v.newVersion)
      Alert(zv::Lang("Core.Alert.AutoUpdate.NewVer"));
    if (v.newBeta)
      Alert(zv::Lang("Core.Alert.AutoUpdate.NewBetaVer"));
  });
}

void TCore::OnTick() {
  PlayParam();
  // The subtitle dialog's load buttons work while a film is open.
  if (subs_)
    subs_->SetLoadEnabled(dsh_ && dsh_->Graph() && dsh_->HasVideo());
  // The message's countdown and the subtitles' texts.
  if (osd_)
    osd_->Tick();
  tickNotifier_.Notify();
}

void TCore::FreeModules() {
  TLogScope scope("Core.FreeModules");
  // 1. Session state goes back into the preferences.
  if (playlist_) {
    prefs_->SetBool("PlayList.ShuffleOn", playlist_->ShuffleOn());
    prefs_->SetInt("Playlist.PlayPos", playlist_->CurrentIndex());
  }
  if (main_) {
    prefs_->SetInt("Playlist.InternalPlaylistWidth", main_->PlaylistWidth());
    prefs_->SetBool("PlayList.OpenState.wasClosed", !main_->PlaylistPanelShown());
  }
  // 2. Timers, the load meter and priority.
  cpu_.reset();
  delete timer_;
  timer_ = nullptr;
  // 4. Last position, 5. the player goes (it stores the file's own settings).
  prefs_->SetInt("Last.SeekPos", 0);
  if (playlist_ && playlist_->Player())
    prefs_->SetInt("Last.SeekPos", static_cast<int32_t>(playlist_->Player()->GetPosition() / 10'000));
  if (playlist_)
    playlist_->Stop();
  Log("Core.FreeModules:Main.Finalize");
  if (main_)
    main_->SavePanelsState();
  // The playlist windows go before the playlist; the separate one stores its place first.
  advPList_.reset();
  delete jump_.data();
  delete subDialog_.data(); // its controls are bound to the subtitle models
  delete videoDialog_.data();
  if (main_)
    main_->ReleasePlaylist();
  Log("Core.FreeModules:PlayList.Save");
  if (playlist_) {
    playlist_->SaveToZVP(UserDir() + "ZV.zvp");
    int current = playlist_->CurrentIndex();
    prefs_->SetInt("Last.PlayListIdx", current);
    prefs_->SetString("Last.FileName", current >= 0 ? playlist_->Items(current).FileName : std::string());
    models_->Unregister("PlayList");
  }
  UnlinkModels();
  mpris_.reset();
  executor_.reset();
  // The subtitle positions go back into the preferences; the size of the subtitles' font too.
  osd_.reset();
  // (A font sized in pixels has no point size to keep.)
  if (const double points = main_ ? main_->OsdPanel(1)->TextFont().pointSizeF() : 0; points > 0)
    prefs_->SetInt("Subtitles.Size", static_cast<int32_t>(RoundHalfEven(points)));
  subs_.reset();
  playlist_.reset();
  playlistHost_.reset();
  services_.reset(); // after the players, before the window it hands the picture geometry to
  if (remote_) {
    remote_->SetEnabled(false);
    if (prefs_->GetBool("Modules.WinLIRC.AutoStop"))
      remote_->StopServer();
    remote_.reset();
  }
  sound_.reset(); // the system volume goes back as it was
  Log("Core.FreeModules:FreeGeneralPlugins");
  if (bridge_)
    bridge_->StopPlugins();
  bridge_.reset();
  FreeFileTypeIntegrator();
  Log("Core.Destroy:Center.FreeNIL");
  commands_.reset();
  if (main_) {
    Log("Core.DestroyForm(TfrMain)");
    poster_->SetReceiver(nullptr);
    delete main_;
    main_ = nullptr;
  }
  // 15. Modules, then the per-file stores, settings first.
  if (modules_)
    modules_->FreeAll();
  modules_.reset();
  if (mediaSettings_)
    mediaSettings_->Save();
  mediaSettings_.reset();
  if (mediaCache_)
    mediaCache_->Save();
  mediaCache_.reset();
  downloader_.reset();
  if (dsh_)
    dsh_->FreeGraph();
  dsh_.reset();
  {
    std::lock_guard<std::mutex> guard(dvdSearch_->lock);
    dvdSearch_->dispatcher = nullptr; // a search still reading a drive answers nobody
  }
  dispatcher_.reset();
  engine_.reset();
}

// ---------------------------------------------------------------------------------------------
// Command lines

void TCore::ProcessCmdLine(const std::vector<std::string>& args, const std::string& baseDir) {
  TLogScope scope("TCore.ProcessCmdLine");
  if (!playlist_)
    return;
  TCmdParams p(args);
  bool replace = !p.HasSwitch("ADD");
  std::vector<std::string> files = p.Files();
  if (files.empty()) {
    Log("No params");
    if (main_)
      main_->BringToFront();
    return;
  }
  for (std::string& f : files)
    if (!IsStreamName(f) && !fs::path(f).is_absolute())
      f = (fs::path(baseDir.empty() ? CurrentDir() : baseDir) / f).lexically_normal().string();
  if (!IsStreamName(files.front()))
    prefs_->SetString("FrontEnd.MediaDir", fs::path(files.front()).parent_path().string() + "/");
  if (replace)
    playlist_->Clear();
  playlist_->AddList(files);
  if (replace) {
    Log("Exec Play");
    if (main_)
      main_->RequestPostponedPlay();
  }
  std::string ext = fs::path(files.front()).extension().string();
  if (!ext.empty())
    ext = CopyStr(ext, 2, 10);
  if (FileTypes().TypeLetter(ext) == "V" && main_)
    main_->BringToFront();
}

} // namespace zv
