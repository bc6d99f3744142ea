// The playlist's view of the program. It hands the player the main window, the picture's widget and
// the codec dialog, so it includes ui/.
#include "app/core.h"
#include "app/core_parts.h"

#include "app/executor.h"
#include "app/player_services.h"
#include "core/app_paths.h"
#include "core/format.h"
#include "core/session_log.h"
#include "core/text_util.h"
#include "mediainfo/media_info.h"
#include "playback/direct_show_helper.h"
#include "playback/player.h"
#include "playback/sound_out.h"
#include "playlist/duration_sniffer.h"
#include "subtitles/subtitle_model.h"
#include "ui/codec_dialog.h"
#include "ui/main_window.h"
#include "ui/play_grid.h"
#include "ui/qt_dispatcher.h"
#include "ui/video_panel.h"

#include <QGuiApplication>
#include <filesystem>
#include <unistd.h>

namespace zv {
namespace fs = std::filesystem;

// The playlist's view of the program: players over the engine control, commands, the user
// interface and the preferences' file-type table.
class TCorePlaylistHost : public IPlaylistHost {
public:
  explicit TCorePlaylistHost(TCore& core) : core_(core) {}

  std::unique_ptr<IPlaylistPlayer> CreatePlayer(TPlayList& list) override {
    if (!core_.dsh_)
      return nullptr;
    TPlayerHost h;
    h.prefs = core_.prefs_.get();
    h.dispatcher = core_.dispatcher_.get();
    h.cache = core_.mediaCache_.get();
    h.settings = core_.mediaSettings_.get();
    h.window = core_.main_;
    h.alert = [this](const std::string& t) { core_.Alert(t); };
    h.osd = [this](const std::string& t) { core_.ShowOSD(t); };
    h.codecDialog = [this](const std::string& request, const std::string& file) {
      ShowCodecRequestDialog(request, file, core_.main_);
    };
    h.playlistTitle = [&list] { return list.CurrentTitle(); };
    h.windowWasActive = [&list] { return list.WindowWasActive(); };
    h.openingMark = [this] {
      TCommandExecutor* x = core_.executor_.get();
      return x ? std::pair<int64_t, int64_t>{x->OpeningMark(), x->MarkedDuration()} : std::pair<int64_t, int64_t>{0, 0};
    };
    h.exeDir = core_.ExeDir();
    h.services = core_.services_.get();
    h.mediaInfo = core_.MediaInfoContext();
    std::error_code ec;
    h.tempDir = fs::temp_directory_path(ec).string() + "/";
    auto player = std::make_unique<TPlayer>(*core_.dsh_, h);
    player->onCompleted = [this, &list] {
      ReportPictures();
      Report("Ended: " + list.CurrentTitle());
      list.PlayerCompleted();
    };
    player->onOpenEnded = [&list](bool opened) { list.PlayerOpenEnded(opened); };
    return player;
  }
  int64_t OpenedDuration() override {
    TDirectShowHelper* dsh = core_.dsh_.get();
    if (!dsh || !dsh->Graph())
      return -1;
    int64_t d = dsh->GetDuration();
    return dsh->DurationIsFallback() ? -1 : d;
  }
  void ExecCommand(int code) override { core_.ExecCommand(code); }
  void PostCommand(int code) override {
    if (core_.commands_)
      core_.commands_->Post(code);
  }
  void Defer(std::function<void()> work) override {
    QMetaObject::invokeMethod(qApp, std::move(work), Qt::QueuedConnection);
  }
  void ProcessEvents() override { QCoreApplication::processEvents(); }
  std::string FileType(const std::string& extension) override { return core_.FileTypes().TypeLetter(extension); }
  bool MainWindowActive() override { return core_.main_ && core_.main_->isActiveWindow(); }
  // Tags and durations through the program's own readers: quick enough for every file of a long
  // addition or of a saved list (a file they do not know keeps the duration it has).
  bool ReadTags(const std::string& name, std::string& artist, std::string& title, int64_t& duration) override {
    TCachedFile file(name);
    TMediaInfo info(file);
    info.RetreiveInfo();
    artist = info.Info().Artist;
    title = info.Info().Title;
    duration = info.Info().Duration > 0 ? info.Info().Duration : -1;
    return true;
  }
  int64_t MeasureDuration(const std::string& name) override { return TDurationSniffer::DefaultMeasure(name); }
  void ListHasEntries(bool has) override {
    if (core_.main_)
      core_.main_->SetListHasEntries(has);
  }
  void ShowCurrentRow() override {
    if (core_.main_ && core_.main_->Grid())
      core_.main_->Grid()->ScrollToCurrent();
  }
  void PlaybackStarted() override {
    if (core_.models_)
      core_.models_->SetInt("App.SuperPlay", 1);
    TPlayList* list = core_.playlist_.get();
    int64_t d = OpenedDuration();
    if (list)
      Report("Playing: " + list->CurrentTitle() + " (" +
             (d < 0 ? std::string("unknown length") : FormatTime("{H}:{M}:{S}", d)) + ")");
  }
  void ShuffleShown(bool on) override { Log(std::string("PlayList.Shuffle=") + (on ? "1" : "0")); }
  void AddingFinished() override {
    Defer([this] {
      if (core_.executor_)
        core_.executor_->RunHeldCommands();
    });
  }

private:
  // How smoothly the film played: the pictures shown and those that never reached the screen.
  void ReportPictures() {
    if (!core_.main_ || !core_.main_->Panel())
      return;
    const TVideoWidget* video = core_.main_->Panel()->Video();
    const TVideoWidget::TPictureStats stats = video->PictureStats();
    if (stats.shown == 0 && stats.dropped == 0)
      return;
    const std::string line =
        Format("Pictures: %d shown, %d dropped, in %dx%d; the first after %d ms of CPU",
               static_cast<int64_t>(stats.shown), static_cast<int64_t>(stats.dropped), stats.size.width(),
               stats.size.height(), static_cast<int64_t>(RoundHalfEven(stats.firstCpu * 1000)));
    Log("Core." + line);
    if (const char* v = std::getenv("ZELVAR_STATS"); v && *v)
      std::fprintf(stderr, "Zelvar: %s\n", line.c_str());
  }
  // Without a display nobody sees the window: what plays is told on standard output.
  static void Report(const std::string& line) {
    Log("Core." + line);
    if (QGuiApplication::platformName() == "offscreen") {
      std::fprintf(stdout, "Zelvar: %s\n", line.c_str());
      std::fflush(stdout);
    }
  }

  TCore& core_;
};

std::unique_ptr<IPlaylistHost> MakeCorePlaylistHost(TCore& core) { return std::make_unique<TCorePlaylistHost>(core); }

} // namespace zv
