// The program with the compact ".ZIP" skin, in one process on the offscreen platform: the skin's
// controls drive the playing demo clip, and switching between it and the built-in look while
// playing shows the right windows both ways and leaves nothing behind.
#include "app/core.h"
#include "skin/nice_controls.h"
#include "skin/nice_lists.h"
#include "skin/nice_window.h"
#include "ui/main_window.h"

#include "qt_test_util.h"
#include "test_util.h"

#include <QApplication>
#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>

using namespace zv;
using zvtest::PumpUntil;

namespace {

TSkinForm* ShownSkinForm() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* form = dynamic_cast<TSkinForm*>(w); form && form->isVisible())
      return form;
  return nullptr;
}

TfrMain* MainWindowOf() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* main = dynamic_cast<TfrMain*>(w))
      return main;
  return nullptr;
}

// The shown skin's control of that kind (and id, or link), by its type: the controls carry no
// meta-object of their own, so Qt's typed search cannot tell them apart.
template <class T>
T* InSkin(const std::string& idOrLink = {}) {
  TSkinForm* form = ShownSkinForm();
  if (!form)
    return nullptr;
  for (QWidget* w : form->findChildren<QWidget*>())
    if (auto* c = dynamic_cast<T*>(w); c && (idOrLink.empty() || c->Id() == idOrLink || c->Link() == idOrLink))
      return c;
  return nullptr;
}

TNiceTimeSlider* TimeSlider() { return InSkin<TNiceTimeSlider>(); }

int64_t SkinPosition() { return TimeSlider() ? TimeSlider()->Value() : -1; }

// The sinks, folders and switches of a run of the program's own.
struct Environment {
  zvtest::TempDir home;
  Environment() {
    std::filesystem::create_directories(home.file("Skins"));
    std::filesystem::copy_file(ZV_COMPACT_SKIN, home.file("Skins/Compact.zip"));
    for (auto [name, value] : {std::pair{"ZELVAR_HOME", home.str()},
                               {"XDG_CONFIG_HOME", home.file("cfg")},
                               {"XDG_DATA_HOME", home.file("data")},
                               {"ZELVAR_AUDIO_SINK", std::string("fakeaudiosink sync=true")},
                               {"ZELVAR_VIDEO_SINK", std::string("fakesink sync=true")}})
      ::setenv(name, value.c_str(), 1);
  }
  ~Environment() {
    for (const char* name : {"ZELVAR_HOME", "XDG_DATA_HOME", "ZELVAR_VIDEO_SINK"})
      ::unsetenv(name);
  }
};

} // namespace

TEST(CompactSkin, ItsControlsDriveTheFilmAndSkinsSwitchWhilePlaying) {
  Environment env;
  const std::vector<std::string> args = {"zelvar", "/NEW", "/SKIN=Compact.zip", ZV_DEMO_CLIP};
  TCore core(args);
  ASSERT_EQ(core.Create(), TCore::TStart::Run);
  core.CreateMainWindow();
  core.ShowGUI();
  core.LoadModules();
  core.ProcessCmdLine(args);
  ASSERT_NE(ShownSkinForm(), nullptr);
  ASSERT_NE(MainWindowOf(), nullptr);
  EXPECT_FALSE(MainWindowOf()->isVisible());
  ASSERT_TRUE(PumpUntil([] { return SkinPosition() > 5'000'000; })) << "the time slider follows the film";

  // Play / pause from the skin's button: the position stops, then goes on.
  auto* play = InSkin<TNiceButton>("btPlay");
  ASSERT_NE(play, nullptr);
  EXPECT_TRUE(play->IsOn());
  EXPECT_EQ(play->State(), 1) << "showing pause while playing";
  QTest::mouseClick(play, Qt::LeftButton, {}, QPoint(17, 17));
  zvtest::PumpFor(std::chrono::milliseconds(400));
  EXPECT_EQ(play->State(), 0);
  const int64_t paused = SkinPosition();
  zvtest::PumpFor(std::chrono::milliseconds(400));
  EXPECT_EQ(SkinPosition(), paused) << "paused";
  QTest::mouseClick(play, Qt::LeftButton, {}, QPoint(17, 17));
  ASSERT_TRUE(PumpUntil([&] { return SkinPosition() > paused + 2'000'000; })) << "playing again";

  // A press on the time slider seeks there; the volume slider sets the volume, which stays.
  TNiceTimeSlider* time = TimeSlider();
  const TNiceTrack track = time->Track();
  QTest::mousePress(time, Qt::LeftButton, {}, QPoint(track.start + track.Length() * 8 / 10, 10));
  QTest::mouseRelease(time, Qt::LeftButton, {}, QPoint(track.start + track.Length() * 8 / 10, 10));
  ASSERT_TRUE(PumpUntil([] { return SkinPosition() > 75'000'000; })) << "sought to four fifths of 10 s";
  auto* volume = InSkin<TNiceSlider>("Audio.Volume");
  ASSERT_NE(volume, nullptr);
  QTest::mousePress(volume, Qt::LeftButton, {}, QPoint(volume->Track().start + volume->Track().Length() / 4, 10));
  zvtest::PumpFor(std::chrono::milliseconds(300));
  EXPECT_NEAR(volume->Value(), 25, 2) << "the program's volume took the slider's value";

  // Tabs switch pages.
  auto* pages = InSkin<TNicePages>("Compact.Pages");
  auto* tabs = InSkin<TNiceTabs>("Compact.Pages");
  ASSERT_TRUE(pages && tabs);
  const TNiceTabSpan second = tabs->Spans().at(1);
  QTest::mouseMove(tabs, QPoint((second.left + second.right) / 2, 10));
  QTest::mousePress(tabs, Qt::LeftButton, {}, QPoint((second.left + second.right) / 2, 10));
  EXPECT_EQ(pages->Shown(), 1);

  // Ten times to the built-in look and back while the film plays.
  for (int round = 0; round < 10; ++round) {
    core.SelectSkin(" <TQ-41> ");
    EXPECT_EQ(ShownSkinForm(), nullptr);
    EXPECT_TRUE(MainWindowOf()->isVisible());
    core.SelectSkin("Compact.zip");
    ASSERT_NE(ShownSkinForm(), nullptr);
    EXPECT_FALSE(MainWindowOf()->isVisible());
  }
  EXPECT_TRUE(PumpUntil([] { return SkinPosition() > 0; })) << "still playing";
  core.HideGUI();
  core.FreeModules();
}
