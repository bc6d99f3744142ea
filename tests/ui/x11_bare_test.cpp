// The main window on an X server without a window manager (a bare server, a kiosk): nobody answers
// the toolkit's full-screen request there, and the window must cover the screen itself.
#include "map_prefs.h"
#include "plain_window.h"
#include "platform/display.h"
#include "qt_test_util.h"
#include "ui/main_window.h"
#include "x11_server.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QWindow>

using namespace zv;

namespace {

TEST(X11WithoutWindowManager, FullScreenCoversTheScreenAndLeavingPutsTheWindowBack) {
  ASSERT_FALSE(WindowManagerShowsFullScreen());
  zvtest::MapPrefs prefs;
  TfrMain window;
  zvtest::UsePlainLook(window, prefs);
  window.resize(500, 380);
  window.move(100, 80);
  window.show();
  ASSERT_TRUE(zvtest::PumpUntil([&] { return window.isVisible() && window.windowHandle()->isExposed(); }));
  const QRect before = window.geometry();
  const QRect screen = window.screen()->geometry();
  const auto size = [&] { return std::to_string(window.width()) + "x" + std::to_string(window.height()); };
  // In and out twice, the second time at once (a double press and one more end in full screen).
  window.ToggleFullScreen();
  EXPECT_TRUE(window.FullScreen());
  EXPECT_TRUE(zvtest::PumpUntil([&] { return window.geometry() == screen; })) << size();
  window.ToggleFullScreen();
  EXPECT_FALSE(window.FullScreen());
  EXPECT_TRUE(zvtest::PumpUntil([&] { return window.geometry().size() == before.size(); })) << size();
  window.ToggleFullScreen();
  window.ToggleFullScreen();
  window.ToggleFullScreen();
  EXPECT_TRUE(
      zvtest::PumpUntil([&] { return window.FullScreen() && window.geometry() == screen; }, std::chrono::seconds(3)))
      << size();
  window.ToggleFullScreen();
  EXPECT_TRUE(zvtest::PumpUntil([&] { return !window.FullScreen() && window.geometry().size() == before.size(); },
                                std::chrono::seconds(3)))
      << size();
}

} // namespace

int main(int argc, char** argv) { return zvtest::RunTestsOnXvfb(argc, argv, "1024x700x24"); }
