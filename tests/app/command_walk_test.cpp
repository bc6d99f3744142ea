// Every command code with an action, carried out in turn over the real window, playlist and engine,
// each checked by what it changes that a user sees (or, where nothing shows, the log line it
// writes); every other code is refused.
#include "app/executor.h"
#include "app/player_services.h"
#include "commands/command_codes.h"
#include "core/format.h"
#include "core/session_log.h"
#include "subtitles/subtitle_model.h"
#include "ui/osd_manager.h"
#include "ui/play_grid.h"
#include "ui/video_panel.h"
#include "ui/video_widget.h"
#include "window_rig.h"

#include <filesystem>
#include <set>

using namespace zv;
using zvtest::MainWindow;
using zvtest::PumpUntil;
namespace fs = std::filesystem;

namespace {

// One command of the walk: what it must change, and what is done before it.
struct TStep {
  // The code to run, the aspect name passed to look, and an optional action run before the aspect
  // is read.
  int code;
  std::string aspect;
  std::function<void()> prepare = {};
};

// Each item is followed by ';', so an empty list gives "" and an added item always changes the
// result.
std::string Join(const std::vector<std::string>& items) {
  std::string s;
  for (const std::string& i : items)
    s += i + ";";
  return s;
}

// Counts regular files at any depth. An error stops the walk without throwing, so a missing folder
// counts 0.
size_t FilesUnder(const fs::path& dir) {
  std::error_code ec;
  size_t n = 0;
  for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    n += it->is_regular_file(ec) ? 1 : 0;
  return n;
}

size_t Occurrences(const std::string& text, const std::string& part) {
  size_t n = 0;
  // The search restarts one past each match, so overlapping matches are counted too.
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++n;
  return n;
}

} // namespace

TEST_F(MainWindow, EveryCommandCodeWithAnActionChangesWhatAUserSeesAndEveryOtherIsRefused) {
  zvtest::TempDir dir, shots, stick;
  zvtest::WriteFile(dir.file("ZV.log"), "");
  TSessionLog::Options logOptions;
  logOptions.path = dir.file("ZV.log");
  // ZV.log is created empty and Start is asserted, so the log aspects have a file to read.
  ASSERT_TRUE(SessionLog().Start(std::move(logOptions)));

  // Three entries out of name order: b (two sound tracks) plays first, c is the demo clip.
  const std::string media = std::getenv("ZV_TEST_MEDIA");
  fs::copy_file(media + "/two_audio.mkv", dir.file("b.mkv"));
  fs::copy_file(media + "/anamorphic.mkv", dir.file("a.mkv"));
  fs::copy_file(Demo(), dir.file("c.mkv"));
  // The drive menu's volumes, each with a film of its own at its top.
  std::vector<std::string> volumes;
  // The drive codes are an inclusive range, with one volume per code. Hard links give each volume
  // its own name for the same file without copying it.
  for (int i = 0; i <= cmdScanDriveLast - cmdScanDriveFirst; ++i) {
    volumes.push_back(stick.file(Format("volume%d", i)));
    fs::create_directory(volumes.back());
    fs::create_hard_link(dir.file("a.mkv"), volumes.back() + "/found.mkv");
  }
  // A 30 s cue makes "Hello" due at once when cmdLoadSubtitles loads this file through chooseFile.
  zvtest::WriteFile(dir.file("b.srt"), "1\n00:00:00,000 --> 00:00:30,000\nHello\n\n");
  prefs.SetString("Seek.KeySeek", "1");
  prefs.SetString("Seek.KeyJump", "2");
  prefs.SetInt("Video.SpeedPlayRate", 20);
  // A custom ratio different from the built-in ones, so cmdAspectCustom changes the picture
  // aspect.
  prefs.SetString("Video.AspectRatioCustom", "47:20");
  // Screenshots go to a folder of their own, so FilesUnder can count them.
  prefs.SetString("App.ScreenShotDir", shots.str());

  // The subtitle streams, the picture and sound controls, as the core gives them to a player.
  TSubtitleHost subHost;
  subHost.models = &models;
  subHost.prefs = &prefs;
  subHost.chooseFile = [&](const std::string&, const std::string&, const std::string&) { return dir.file("b.srt"); };
  TSubtitlesModel subs(subHost);
  TPlayerServicesHost ph = ServicesHost();
  ph.subtitles = [&] { return &subs; };
  TPlayerServices services(ph);
  host.services = &services;
  TOSDManager screen(&prefs, window.get(), &subs, [&] { return window->Position(); });

  // Every dialog and desktop service answers as a user who cancels would; what was asked is kept.
  std::vector<std::string> asked;
  TCommandExecutor::TTargets t = Targets();
  t.subtitles = &subs;
  t.chooseFiles = [&](const std::string& title, bool) {
    asked.push_back("files:" + title);
    return std::vector<std::string>();
  };
  t.chooseFolder = [&](const std::string& start) {
    asked.push_back("folder:" + start);
    return std::string();
  };
  t.chooseSaveFile = [&](const std::string& title, const std::string&, const std::string&, const std::string&, int&) {
    asked.push_back("save:" + title);
    return std::string();
  };
  t.chooseFile = [&](const std::string& title, const std::string&, const std::string&) {
    asked.push_back("file:" + title);
    return std::string();
  };
  // Each returned action captures its own copy of the name but shares asked, so every call appends
  // that name.
  const auto shows = [&](const std::string& name) { return [&asked, name] { asked.push_back(name); }; };
  t.togglePlaylist = shows("playlist window");
  t.showJumpToFile = shows("jump to file");
  t.showSubtitleDialog = shows("subtitle settings");
  t.showVideoProps = shows("video settings");
  t.showAudioProps = shows("sound settings");
  t.showAbout = shows("about");
  t.showFilters = shows("filters");
  t.alert = [&](const std::string& text) { asked.push_back("alert:" + text); };
  t.openDocument = [&](const std::string& path) { asked.push_back("document:" + path); };
  t.showInFileManager = [&](const std::string& path) {
    asked.push_back("file manager:" + path);
    return true;
  };
  t.moveToTrash = [&](const std::string& path) {
    asked.push_back("trash:" + path);
    return false; // kept: the entry plays on
  };
  t.showPreferences = [&] {
    asked.push_back("preferences");
    return TCommandExecutor::TTargets::TPrefsOutcome{};
  };
  t.volumes = [&] { return volumes; };
  // The DVD search always reports an empty path.
  t.findDvd = [](std::function<void(const std::string&)> found) { found(""); };
  t.shutdown = [this] { power.push_back("shutdown"); };
  t.hibernate = [this] { power.push_back("hibernate"); };
  t.monitorPowerLater = [this] { power.push_back("monitor"); };
  TCommandExecutor x(t);
  host.executor = &x;
  // Commands the window raises itself go through the same executor as the walk's.
  window->executeCommand = [&x](int code) { x.ExecCommand(code); };

  // What a user sees, by aspect; "log:<text>" counts the log's lines holding the text.
  const auto look = [&](const std::string& aspect) -> std::string {
    // rfind from position 0 is a prefix test.
    if (aspect.rfind("log:", 0) == 0)
      return std::to_string(Occurrences(zvtest::ReadFile(dir.file("ZV.log")), aspect.substr(4)));
    if (aspect == "state")
      return std::to_string(static_cast<int>(window->PlayState())) + (window->FileOpen() ? " open" : " closed");
    if (aspect == "position")
      return std::to_string(Position() / 10'000);
    if (aspect == "entry")
      return std::to_string(list->CurrentIndex());
    if (aspect == "list") {
      std::string s = list->ShuffleOn() ? "shuffled:" : "";
      for (int i = 0; i < list->Count(); ++i)
        s += fs::path(list->Items(i).FileName).filename().string() + "+" +
             std::to_string(list->Items(i).Bookmarks.size()) + ";";
      return s;
    }
    if (aspect == "window") {
      const QRect g = window->geometry();
      // Geometry and every window flag are packed into one string, so a change to any of them
      // shows up.
      return Format("%d,%d %dx%d fs%d top%d min%d hidden%d list%d pinned%d panel %dx%d", g.x(), g.y(), g.width(),
                    g.height(), window->FullScreen(), window->StayOnTop(), window->Minimised(),
                    window->IsHiddenForUser(), window->PlaylistPanelShown(), window->PanelsPinned(),
                    window->Panel()->width(), window->Panel()->height());
    }
    if (aspect == "picture") {
      const TDirectShowHelper::TBCS bcs = dsh->GetBCS();
      TVideoPropsModel* props = window->VideoProps();
      int ax = 0, ay = 0;
      if (props)
        props->AspectRatio(ax, ay);
      return Format("bcs %d %d %d aspect %d:%d zoom %dx%d", bcs.brightness, bcs.contrast, bcs.saturation, ax, ay,
                    props ? props->ZoomX() : 0, props ? props->ZoomY() : 0);
    }
    if (aspect == "sound")
      return Format("volume %d mute %d", window->VolumePosition(), window->Muted());
    if (aspect == "subtitles")
      return Format("loaded %d shown %d up %d shift %d", subs.Stream0().IsLoaded(), subs.Stream0().IsEnabled(),
                    models.GetInt("App.Subs.VPos0"), models.GetInt("App.Subs.Shift0"));
    if (aspect == "osd")
      return std::to_string(osd.size()) + (osd.empty() ? "" : osd.back());
    if (aspect == "reports")
      return std::to_string(reports.size());
    if (aspect == "asked")
      return Join(asked);
    if (aspect == "power")
      return Join(power);
    if (aspect == "prefs") {
      std::string s;
      for (const auto& [key, value] : prefs.values)
        s += key + "=" + value + ";";
      return s;
    }
    if (aspect == "marks")
      return std::to_string(x.OpeningMark()) + " " + std::to_string(x.EndingMark());
    if (aspect == "shots")
      return std::to_string(FilesUnder(shots.path()));
    if (aspect == "exit")
      return exited ? "exited" : "running";
    // An unknown aspect fails the test instead of passing silently.
    ADD_FAILURE() << "no aspect " << aspect;
    return {};
  };

  const auto paused = [&] {
    x.ExecCommand(cmdPause);
    ASSERT_TRUE(PumpUntil([&] { return window->PlayState() == TfrMain::TPlayState::Paused; }));
  };
  const auto focus = [&](int entry) {
    TPlayGridLogic& grid = window->Grid()->Logic();
    TGridButtons click;
    click.left = true;
    // A left press and release on the entry's row focuses it, as a user's click would.
    grid.MouseDown(grid.RowOf(entry, -1), click);
    grid.MouseUp(grid.RowOf(entry, -1));
  };
  // Waits for a frame newer than the current one, so picture commands act on video that is really
  // shown.
  const auto framesShown = [&] {
    const uint64_t painted = window->Panel()->Video()->FramesPainted();
    ASSERT_TRUE(PumpUntil([&] { return window->Panel()->Video()->FramesPainted() > painted; }));
  };

  list->AddList({dir.file("b.mkv"), dir.file("a.mkv"), dir.file("c.mkv")});
  list->Play();
  ASSERT_TRUE(window->FileOpen());
  // Waits until 0.5 s has played, so the walk starts on a running film.
  ASSERT_TRUE(PumpUntil([&] { return Position() > 5'000'000; }));

  // The order matters: each step's before-state is what the earlier steps left. A code listed
  // twice must change its aspect both times, which checks toggles in both directions.
  std::vector<TStep> walk = {
      // The two-track film: transport, seeking and marks while paused, so that only the command moves it.
      {cmdPause, "state"},
      {cmdPlay, "state"},
      {cmdPlayPause, "state"},
      {cmdFrameStep, "position"},
      {cmdFrameBack, "position"},
      {cmdSeekForward, "position"},
      {cmdJumpForward, "position"},
      {cmdSeekBackward, "position"},
      {cmdJumpBackward, "position",
       [&] {
         // Seeks to 3 s so the backward jump has room before the start.
         dsh->SeekTo(30'000'000);
         ASSERT_TRUE(PumpUntil([&] { return Position() >= 29'000'000; }));
       }},
      {cmdRewind, "position"},
      {cmdSetBookmark, "list"},
      {cmdMarkOpeningEnding, "marks",
       [&] {
         // Sets the position at 1 s so the mark taken here differs from zero.
         dsh->SeekTo(10'000'000);
         ASSERT_TRUE(PumpUntil([&] { return Position() >= 9'000'000; }));
       }},
      {cmdSeekLastPosition, "state"},
      {cmdSpeedPlay, "state"},
      {cmdNextAudioStream, "osd", paused},
      {cmdFileInfo, "reports"},
      {cmdFileOSDInfo, "osd"},
      {cmdSelectedFileInfo, "reports"},
      {cmdVolumeUp, "sound", [&] { window->SetVolumePosition(50); }},
      {cmdVolumeDown, "sound"},
      {cmdMute, "sound"},
      {cmdMute, "sound"},
      {cmdSoundSettings, "asked"},
      {cmdAdditionalSound, "asked"},
      {cmdLoadSubtitles, "subtitles"},
      {cmdShowSubtitles, "subtitles",
       [&] {
         // The tick brings the due cue onto the screen before the first toggle.
         screen.Tick();
         ASSERT_TRUE(window->SubtitleShown(0)) << "its text is due";
       }},
      {cmdShowSubtitles, "subtitles", [&] { screen.Tick(); }},
      {cmdSubtitleSettings, "asked"},
      {cmdSubtitleUp, "subtitles"},
      {cmdSubtitleDown, "subtitles"},
      {cmdSubtitleShiftDown, "subtitles"},
      {cmdSubtitleShiftUp, "subtitles"},
      // The playlist panel, and the demo clip picked there.
      {cmdPlaylistPanel, "window"},
      {cmdPlaySelected, "entry", [&] { focus(2); }},
      // The demo clip's picture and the window.
      {cmdBrightnessUp, "picture", [&] { framesShown(); }},
      {cmdBrightnessDown, "picture"},
      {cmdContrastUp, "picture"},
      {cmdContrastDown, "picture"},
      {cmdSaturationUp, "picture"},
      {cmdSaturationDown, "picture"},
      {cmdColorReset, "picture", [&] { dsh->SetBCS(60, 40, 55); }},
      {cmdAspect16x9, "picture"},
      {cmdAspect4x3, "picture"},
      {cmdAspectByWidth, "picture"},
      {cmdAspectByHeight, "picture"},
      {cmdAspectCustom, "picture"},
      {cmdAspectFree, "picture"},
      {cmdAspectAsIs, "picture"},
      {cmdZoomIn, "picture"},
      {cmdZoomOut, "picture"},
      {cmdOriginalSize, "picture", [&] { x.ExecCommand(cmdZoomIn); }},
      {cmdScreenShot, "shots"},
      {cmdPlaylist, "window"},
      {cmdScale200, "window"},
      {cmdScale50, "window"},
      {cmdScale100, "window"},
      {cmdControlPanel, "window"},
      {cmdControlPanel, "window"},
      {cmdFullScreen, "window"},
      {cmdFullScreen, "window"},
      {cmdMaximize, "window"},
      {cmdMaximize, "window"},
      {cmdStayOnTop, "window"},
      {cmdStayOnTop, "window"},
      {cmdMinimize, "window"},
      {cmdMinimize, "window"},
      {cmdHideEverything, "window"},
      {cmdHideEverything, "window"},
      {cmdVideoSettings, "asked"},
      {cmdFilters, "asked"},
      // The list and what is done with its files.
      {cmdPlaylistPanel, "window"},
      {cmdMoveUp, "list", [&] { focus(1); }},
      {cmdMoveDown, "list"},
      {cmdSort, "list"},
      {cmdShuffle, "list"},
      {cmdShuffle, "list"},
      {cmdPrevious, "entry"},
      {cmdNext, "entry"},
      {cmdRepeat, "prefs"},
      {cmdBookmarks, "prefs"},
      {cmdAdvancedPlaylist, "asked"},
      {cmdJumpToFile, "asked"},
      {cmdOpenFiles, "asked"},
      {cmdAddFiles, "asked"},
      {cmdAddFolder, "asked"},
      {cmdSavePlaylist, "asked"},
      {cmdReport, "asked"},
      {cmdSearchOnDisk, "asked", [&] { focus(1); }},
      {cmdDeleteFromDisk, "asked"},
      // The program.
      {cmdPreferences, "asked"},
      {cmdHelp, "asked"},
      {cmdAbout, "asked"},
      {cmdPowerOff, "power"},
      {cmdHibernate, "power"},
      {cmdMonitorOff, "power"},
      {cmdHibernateWhenDone, "osd"},
      {cmdPowerOffWhenDone, "osd"},
  };
  // Each volume of the drive menu adds what its top folder holds.
  for (int code = cmdScanDriveFirst; code <= cmdScanDriveLast; ++code)
    walk.push_back({code, "list"});
  walk.insert(walk.end(), {
                              {cmdRemove, "list", [&] { focus(0); }},
                              {cmdUnload, "state"},
                              {cmdClear, "list"},
                              {cmdPlayDVD, "osd"},
                              {cmdDVDMenu, "log:no disc menu"},
                              {cmdOpenDVDFolder, "asked"},
                              {cmdExit, "exit"},
                          });

  std::set<int> walked;
  for (const TStep& step : walk) {
    SCOPED_TRACE(Format("command %d (%s)", step.code, step.aspect.c_str()));
    if (step.prepare)
      step.prepare();
    // Read after the preparation, so changes made by prepare do not count for the command.
    const std::string before = look(step.aspect);
    EXPECT_TRUE(x.ExecCommand(step.code));
    // Effects may arrive through the event loop, so the check pumps events for up to 5 s.
    EXPECT_TRUE(PumpUntil([&] { return look(step.aspect) != before; }, std::chrono::seconds(5))) << "still " << before;
    walked.insert(step.code);
  }
  // Every code outside the walk has no action and says so.
  for (int code = -1; code <= cmdReservedLast + 1; ++code) {
    if (!walked.count(code)) {
      EXPECT_FALSE(x.ExecCommand(code)) << code;
    }
  }
  SessionLog().End();
}
