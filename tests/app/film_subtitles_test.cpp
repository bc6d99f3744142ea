// Subtitle tracks inside a film, from the window: shown on the picture while due, chosen and
// combined in the popup menu, and remembered for the film.
#include "app/executor.h"
#include "app/player_services.h"
#include "commands/command_codes.h"
#include "prefs/media_store.h"
#include "subtitles/subtitle_model.h"
#include "ui/osd_manager.h"
#include "ui/osd_panel.h"
#include "ui/popup_menu.h"
#include "ui/video_panel.h"
#include "ui/video_widget.h"
#include "window_rig.h"

#include <filesystem>

using namespace zv;
using zvtest::MainWindow;
using zvtest::PumpUntil;
namespace fs = std::filesystem;

namespace {

struct FilmSubtitles : MainWindow {
  zvtest::TempDir dir;
  std::unique_ptr<TMediaSettings> settings;
  std::unique_ptr<TMediaCache> cache;
  std::unique_ptr<TSubtitlesModel> subs;
  std::unique_ptr<TPlayerServices> services;
  std::unique_ptr<TOSDManager> screen;

  void SetUp() override {
    MainWindow::SetUp();
    prefs.SetBool("Subtitles.AutoLoad", true);
    prefs.SetString("FrontEnd.Language", "German");
    prefs.SetBool("OnOpen.ApplySettings", true);
    settings = std::make_unique<TMediaSettings>([this] { return dir.str() + "/"; });
    host.settings = settings.get();
    cache = std::make_unique<TMediaCache>([this] { return dir.str() + "/"; });
    host.cache = cache.get();
    TSubtitleHost sh;
    sh.models = &models;
    sh.prefs = &prefs;
    subs = std::make_unique<TSubtitlesModel>(sh);
    TPlayerServicesHost ph = ServicesHost();
    ph.subtitles = [this] { return subs.get(); };
    services = std::make_unique<TPlayerServices>(ph);
    host.services = services.get();
    windowHost.services = services.get();
    screen = std::make_unique<TOSDManager>(&prefs, window.get(), subs.get(), [this] { return window->Position(); });
  }
  void TearDown() override {
    list->Stop();
    windowHost.services = nullptr;
    host.services = nullptr;
    screen.reset();
    services.reset();
    MainWindow::TearDown();
  }
  // The two subtitle panels' texts now.
  std::pair<std::string, std::string> Shown() {
    screen->Tick();
    const auto text = [&](int panel) {
      return window->OsdPanel(panel)->isVisible() ? window->OsdPanel(panel)->Text() : std::string();
    };
    return {text(1), text(2)};
  }
  const TMenuItem* SubtitleMenu() {
    for (const TMenuItem& item : window->Menu()->Build(false))
      if (item.caption == "Subtitles")
        return &item;
    return nullptr;
  }
};

} // namespace

// The texts of the film's track in the interface's language are on the picture while they are
// due, and not before, whether the film is Matroska (SubRip) or MP4 (timed text).
TEST_F(FilmSubtitles, TheTrackInTheInterfacesLanguageShowsItsTextsWhileTheyAreDue) {
  prefs.SetString("FrontEnd.Language", "English");
  for (const char* name : {"subs.mkv", "subs.mp4"}) {
    SCOPED_TRACE(name);
    list->Clear();
    list->AddFile(std::string(std::getenv("ZV_TEST_MEDIA")) + "/" + name);
    list->Play();
    ASSERT_TRUE(window->FileOpen());
    std::vector<std::pair<int64_t, std::string>> seen;
    ASSERT_TRUE(PumpUntil([&] {
      seen.emplace_back(Position(), Shown().first);
      return seen.back().first > 36'000'000;
    }));
    const auto expected = [](int64_t at) -> const char* {
      if (at < 4'000'000 || (at > 16'000'000 && at < 19'000'000))
        return "";
      if (at > 6'000'000 && at < 14'000'000)
        return "First line";
      if (at > 21'000'000 && at < 34'000'000)
        return "Second line & more"; // the italics are the display's mark-up, not text
      return nullptr;                // near a change
    };
    int checked = 0, early = 0;
    for (const auto& [at, text] : seen)
      if (const char* want = expected(at)) {
        std::string plain = text;
        for (const char* tag : {"<i>", "</i>"})
          for (size_t p; (p = plain.find(tag)) != std::string::npos;)
            plain.erase(p, std::string(tag).size());
        EXPECT_EQ(plain, want) << at;
        ++checked;
        early += at < 4'000'000 ? 1 : 0;
      }
    EXPECT_GT(early, 0) << "looked before the first text was due";
    EXPECT_EQ(subs->Stream0().Track(), 0);
    EXPECT_EQ(subs->Stream0().Title(), "1. English");
    EXPECT_GT(checked, 20);
    list->Stop();
  }
}

// The menu lists the film's tracks by language; a second one chosen shows beside the first, and
// the choice comes back when the film is played again.
TEST_F(FilmSubtitles, TheMenuShowsTwoTracksAtOnceAndTheFilmKeepsTheChoice) {
  const std::string film = dir.file("film.mkv");
  fs::copy_file(std::string(std::getenv("ZV_TEST_MEDIA")) + "/subs.mkv", film);
  list->AddFile(film);
  list->Play();
  ASSERT_TRUE(window->FileOpen());
  ASSERT_TRUE(PumpUntil([&] { return Position() > 1'000'000; }));
  const TMenuItem* menu = SubtitleMenu();
  ASSERT_TRUE(menu);
  std::vector<std::pair<std::string, bool>> tracks;
  for (const TMenuItem& item : menu->items)
    if (item.subtitleTrack >= 0)
      tracks.emplace_back(item.caption, item.checked);
  EXPECT_EQ(tracks, (std::vector<std::pair<std::string, bool>>{{"1. English", false}, {"2. German", true}}))
      << "the interface is German";

  window->Menu()->toggleSubtitleTrack(0);
  EXPECT_EQ(std::make_pair(subs->Stream0().Track(), subs->Stream1().Track()), std::make_pair(1, 0));
  ASSERT_TRUE(PumpUntil([&] { return Position() > 8'000'000; }));
  EXPECT_EQ(Shown(), std::make_pair(std::string("Erste Zeile"), std::string("First line")));

  // Played again, the film shows both; without the English one after it is taken away.
  list->Stop();
  list->Play();
  ASSERT_TRUE(window->FileOpen());
  EXPECT_EQ(std::make_pair(subs->Stream0().Track(), subs->Stream1().Track()), std::make_pair(1, 0));
  window->Menu()->toggleSubtitleTrack(0);
  list->Stop();
  list->Play();
  ASSERT_TRUE(window->FileOpen());
  EXPECT_EQ(std::make_pair(subs->Stream0().Track(), subs->Stream1().Track()), std::make_pair(1, -1));
}

// A film's subtitle pictures (DVD subtitles in Matroska, DVB subtitles in a transport stream):
// hidden until chosen in the menu, then drawn into the picture while due, and gone at once when
// hidden again. GStreamer's DVB overlay shows a transport stream's pictures late by the time its
// clock started at (0.74 s here), so for those only "during the film" is asked.
TEST_F(FilmSubtitles, SubtitlePicturesAreDrawnIntoThePictureWhenChosenAndGoWhenHidden) {
  prefs.SetBool("Subtitles.AutoLoad", false);
  // The box's white against the film's dark blue.
  const auto boxPixels = [&] {
    const QImage shot = window->Panel()->grab().toImage();
    const QRect picture = window->Panel()->Video()->geometry();
    int n = 0;
    for (int y = picture.top(); y <= picture.bottom(); ++y)
      for (int x = picture.left(); x <= picture.right(); ++x)
        n += qGray(shot.pixel(x, y)) > 180;
    return n;
  };
  const struct {
    const char* name;
    int64_t dueFrom, dueTo; // where the box must show, from the film's start (100 ns)
  } kFilms[] = {{"pictures.mkv", 6'000'000, 11'000'000}, {"pictures.ts", 6'000'000, 28'000'000}};
  for (const auto& film : kFilms) {
    SCOPED_TRACE(film.name);
    list->Clear();
    list->AddFile(std::string(std::getenv("ZV_TEST_MEDIA")) + "/" + film.name);
    list->Play();
    ASSERT_TRUE(window->FileOpen());
    const TMenuItem* menu = SubtitleMenu();
    ASSERT_TRUE(menu);
    const auto track =
        std::find_if(menu->items.begin(), menu->items.end(), [](const TMenuItem& i) { return i.subtitleTrack >= 0; });
    ASSERT_NE(track, menu->items.end());
    EXPECT_FALSE(track->checked);
    window->Menu()->toggleSubtitleTrack(track->subtitleTrack);
    EXPECT_EQ(services->PictureSubtitleTrack(), 0);
    // A transport stream's times start where its clock did: the film's time counts from there.
    const int64_t start = Position();
    int before = -1, during = 0;
    ASSERT_TRUE(PumpUntil([&] {
      const int64_t at = Position() - start;
      if (at < 4'000'000)
        before = boxPixels();
      else if (at > film.dueFrom)
        during = boxPixels();
      return during > 500 || at > film.dueTo;
    }));
    EXPECT_EQ(before, 0) << "nothing before the box is due";
    EXPECT_GT(during, 500) << "the box while it is due";
    // The show-subtitles command hides the pictures and brings them back.
    TCommandExecutor::TTargets t;
    t.subtitles = subs.get();
    t.services = services.get();
    TCommandExecutor keys(t);
    keys.ExecCommand(cmdShowSubtitles);
    EXPECT_EQ(services->PictureSubtitleTrack(), -1);
    keys.ExecCommand(cmdShowSubtitles);
    EXPECT_EQ(services->PictureSubtitleTrack(), 0);
    window->Menu()->toggleSubtitleTrack(track->subtitleTrack);
    EXPECT_EQ(services->PictureSubtitleTrack(), -1);
    const uint64_t painted = window->Panel()->Video()->FramesPainted();
    ASSERT_TRUE(PumpUntil([&] { return window->Panel()->Video()->FramesPainted() > painted + 3; }));
    EXPECT_EQ(boxPixels(), 0) << "hidden while still due";
    list->Stop();
  }
}
