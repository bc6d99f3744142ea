#include "app/core.h"
#include "app/core_parts.h"
#include "app/deferred_engine.h"
#include "prefs/pref_read.h"

#include "app/executor.h"
#include "app/player_services.h"
#include "app/sound_global.h"
#include "commands/command_codes.h"
#include "core/app_paths.h"
#include "core/atomic_file.h"
#include "core/day_clock.h"
#include "core/format.h"
#include "core/session_log.h"
#include "core/text_util.h"
#include "core/update_check.h"
#include "mediainfo/media_info.h"
#include "platform/cpu_meter.h"
#include "platform/desktop_types.h"
#include "platform/display_modes.h"
#include "platform/download.h"
#include "platform/global_keys.h"
#include "platform/mpris.h"
#include "platform/screen_saver.h"
#include "platform/session_power.h"
#include "platform/win_irc.h"
#include "platform/winamp_bridge.h"
#include "playback/direct_show_helper.h"
#include "playback/main_window_api.h"
#include "playback/player.h"
#include "playback/sound_out.h"
#include "playlist/duration_sniffer.h"
#include "prefs/assoc_store.h"
#include "prefs/media_store.h"
#include "prefs/prefs_setup.h"
#include "prefs/store_folder.h"
#include "skin/skin_choice.h"
#include "subtitles/subtitle_model.h"
#include "ui/base_skin.h"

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
  // The session's power service; a refusal is told to the user.
  system_ = std::make_unique<TSystemHelper>(
      std::make_shared<TSessionPowerControl>(LogindBus(), [this](const std::string& why) { Alert(why); }));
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
  // The models the skins and the commands share by name.
  language_ = std::make_unique<TLanguageManager>();
  SetLanguageManager(language_.get());
  LoadLanguage();

  models_->Register("App.Exit", std::make_unique<TCommandModel>([this] {
                      // Remembered: a request that arrives before the message loop runs (while
                      // the start-up adds a long list) ends the program when the start-up ends.
                      exitRequested_ = true;
                      if (playlist_)
                        playlist_->StopAdding();
                      if (PrefBool(prefs_.get(), "PlayList.EraseOnExit") && playlist_)
                        playlist_->Clear();
                      // exit() leaves the loop directly; quit() would first ask every window to close.
                      QMetaObject::invokeMethod(
                          qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
                    }));
  QApplication::setApplicationName(QString::fromStdString(version_->Format("{P} {MAJ}.{MIN}")));
  if (params_.HasSwitch("SKIN"))
    prefs_->SetString("FrontEnd.Skin", params_.GetValue("SKIN"));
  // The built-in look's package is read and decoded beside the rest of the start.
  if (prefs_->GetString("FrontEnd.Skin") == kDefaultSkinName && !PrefBool(prefs_.get(), "FrontEnd.Skin.Random"))
    TBaseSkin::PrepareBuiltInPackage();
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
  if (playlist_ && main_ && Window()->FileOpen())
    if (auto* player = dynamic_cast<TPlayer*>(playlist_->Player())) {
      int current = playlist_->CurrentIndex();
      if (current >= 0)
        player->StoreMediaCache(playlist_->Items(current).FileName);
    }
  if (playlist_)
    playlist_->Stop();
  QCoreApplication::processEvents();
}

TExplorerIntegrator TCore::FileTypes() const {
  return TExplorerIntegrator(document_.Root() ? document_.Root()->FindChild("FileTypes") : nullptr,
                             TAssocSetup{assocStore_.get(), ExePath(), DataDir(), desktopTypes_.get()});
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

TMediaInfoContext TCore::MediaInfoContext() {
  static TDeferredDetector detector; // GStreamer's, shared by every reader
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

void TCore::RequestExit() {
  if (models_)
    models_->Execute("App.Exit");
  else
    exitRequested_ = true;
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
          Poster()->PostCommand(code);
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
  if (PrefBool(prefs_.get(), "Core.HighPriority") && !SetProcessPriority(true))
    Log("Core.LoadModules: the system refused the high priority");
}

void TCore::LoadPlaylist() {
  CreatePlaylist();
  playlist_->AddFromZVP(StoreFileToRead(UserDir() + "ZV.zvp"));
}

void TCore::CreateCommandCenter() {
  commands_ = std::make_unique<TCommandCenter>(*prefs_, *Poster());
  commands_->showOSD = [this](const std::string& t) { ShowOSD(t); };
}

void TCore::StartTimer() {
  timer_ = new QTimer(this);
  connect(timer_, &QTimer::timeout, this, [this] { OnTick(); });
  timer_->start(100);
}

void TCore::InitAutoSave() {
  if (main_) {
    Window()->SetPlaylistWidth(StrToIntDef(prefs_->GetString("Playlist.InternalPlaylistWidth"), 160));
    if (PrefBool(prefs_.get(), "PlayList.OpenState.Enabled") && !PrefBool(prefs_.get(), "PlayList.OpenState.wasClosed"))
      Window()->ShowPlaylistPanel(true);
  }
  int pos = StrToIntDef(prefs_->GetString("PlayList.PlayPos"), -1);
  if (playlist_ && pos >= 0 && pos < playlist_->Count()) {
    playlist_->SetCurrent(pos);
    playlist_->Items(pos).Selected = true;
  }
  if (PrefBool(prefs_.get(), "PlayList.ShuffleOn") && commands_)
    commands_->Post(cmdShuffle);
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
  if (!PrefBool(prefs_.get(), "Core.NotifyNewVerAvailable"))
    return;
  std::string url = prefs_->GetString("Core.UpdateURL");
  if (url.empty())
    return;
  std::string dir = ProgramFolderTakesUserFiles() ? ExeDir() : UserDir();
  std::string file = dir + "autoupdate.xml";
  downloader_ = LoadNetworkDownloader();
  if (!downloader_)
    return;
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
                                             PrefBool(prefs_.get(), "Core.NotifyNewBetaVerAvailable"));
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
  TickOsd(); // the message's countdown and the subtitles' texts
  TickNice();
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
    prefs_->SetInt("Playlist.InternalPlaylistWidth", Window()->PlaylistWidth());
    prefs_->SetBool("PlayList.OpenState.wasClosed", !Window()->PlaylistPanelShown());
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
    Window()->SavePanelsState();
  CloseToolWindows();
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
  if (const double points = main_ ? Window()->SubtitlePointSize() : 0; points > 0)
    prefs_->SetInt("Subtitles.Size", static_cast<int32_t>(RoundHalfEven(points)));
  subs_.reset();
  playlist_.reset();
  playlistHost_.reset();
  services_.reset(); // after the players, before the window it hands the picture geometry to
  if (remote_) {
    remote_->SetEnabled(false);
    if (PrefBool(prefs_.get(), "Modules.WinLIRC.AutoStop"))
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
  DestroyMainWindow();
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
    BringShownToFront();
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
      Window()->RequestPostponedPlay();
  }
  std::string ext = fs::path(files.front()).extension().string();
  if (!ext.empty())
    ext = CopyStr(ext, 2, 10);
  if (FileTypes().TypeLetter(ext) == "V")
    BringShownToFront();
}

} // namespace zv
