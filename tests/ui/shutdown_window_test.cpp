// The power-off countdown: thirty seconds told each second, "Shut down now" ending it at the next
// second, Cancel closing it without powering off, and the command again powering off at once.
#include "ui/shutdown_window.h"

#include "skin/language_manager.h"

#include <QPushButton>
#include <gtest/gtest.h>

using namespace zv;

namespace {

// Loads the English texts and installs them as the language manager for each test, then clears it
// in TearDown so no test is left with a pointer to a destroyed manager.
class Shutdown : public ::testing::Test {
protected:
  void SetUp() override {
    language.LoadFromResource("LangEn");
    SetLanguageManager(&language);
  }
  void TearDown() override { SetLanguageManager(nullptr); }
  // Finds a button by its shown text, which relies on the English texts loaded in SetUp; nullptr
  // when none matches.
  static QPushButton* Button(TfrShutdown& w, const char* text) {
    for (QPushButton* b : w.findChildren<QPushButton*>())
      if (b->text() == text)
        return b;
    return nullptr;
  }
  TLanguageManager language;
};

} // namespace

TEST_F(Shutdown, CountsDownAndPowersOffOnce) {
  TfrShutdown w;
  int off = 0;
  w.powerOff = [&off] { ++off; };
  EXPECT_EQ(w.Text(), "Computer will be turned off in 30 seconds.");
  EXPECT_TRUE(w.windowFlags() & Qt::WindowStaysOnTopHint);
  // From 30, twenty-nine ticks leave 1 second, and the thirtieth tick powers off.
  for (int i = 0; i < 29; ++i)
    w.Tick();
  EXPECT_EQ(w.Text(), "Computer will be turned off in 1 seconds.");
  EXPECT_EQ(off, 0);
  w.Tick();
  EXPECT_EQ(off, 1);
  EXPECT_EQ(w.result(), QDialog::Accepted);
  // A tick and PowerOffNow after the countdown has ended must not call powerOff again.
  w.Tick();
  w.PowerOffNow();
  EXPECT_EQ(off, 1) << "once";
}

TEST_F(Shutdown, ShutDownNowWaitsOneSecondCancelNeverPowersOffAndTheCommandAgainIsAtOnce) {
  {
    TfrShutdown w;
    int off = 0;
    w.powerOff = [&off] { ++off; };
    QPushButton* now = Button(w, "Shut down now");
    ASSERT_NE(now, nullptr);
    // The click only arms the power-off; it happens at the next tick.
    now->click();
    EXPECT_EQ(off, 0);
    w.Tick();
    EXPECT_EQ(off, 1);
  }
  {
    TfrShutdown w;
    int off = 0;
    w.powerOff = [&off] { ++off; };
    QPushButton* cancel = Button(w, "Cancel");
    ASSERT_NE(cancel, nullptr);
    EXPECT_TRUE(cancel->isDefault()) << "Enter does not power off";
    cancel->click();
    EXPECT_EQ(w.result(), QDialog::Rejected);
    EXPECT_EQ(off, 0);
  }
  {
    TfrShutdown w;
    int off = 0;
    w.powerOff = [&off] { ++off; };
    w.Tick();
    w.PowerOffNow();
    EXPECT_EQ(off, 1);
  }
}
