// The drawn looks on a screen of twice the density (this binary runs with QT_SCALE_FACTOR=2): the
// buttons of both built-in looks are drawn from their art of twice the size, not from the 1 x art
// scaled up, and a skin without such art is scaled by whole pixels.
#include "qt_test_util.h"
#include "skin/opti_controls.h"
#include "ui/builtin_bars.h"
#include "ui/main_window.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

using namespace zv;

namespace {

// Pixels that differ from the top-left pixel of their 2 x 2 block: none when a picture is the
// 1 x picture scaled up by whole pixels.
int FinePixels(const QImage& shot) {
  int n = 0;
  for (int y = 0; y + 1 < shot.height(); y += 2)
    for (int x = 0; x + 1 < shot.width(); x += 2) {
      const QRgb p = shot.pixel(x, y);
      n += (shot.pixel(x + 1, y) != p) + (shot.pixel(x, y + 1) != p) + (shot.pixel(x + 1, y + 1) != p);
    }
  return n;
}

} // namespace

TEST(HiDpi, BothBuiltInLooksDrawTheirButtonsFromArtOfTwiceTheSize) {
  ASSERT_EQ(QGuiApplication::primaryScreen()->devicePixelRatio(), 2.0);
  EXPECT_EQ(CanvasScale(1.0), 1);
  EXPECT_EQ(CanvasScale(1.25), 1);
  EXPECT_EQ(CanvasScale(1.5), 2);
  EXPECT_EQ(CanvasScale(2.0), 2);
  TfrMain window;
  window.resize(500, 400);
  window.show();
  for (const char* look : {" <TQ-41> ", " <XP.Blue> "}) {
    SCOPED_TRACE(look);
    window.ApplySkin(look);
    zvtest::PumpFor(std::chrono::milliseconds(5));
    // The buttons: controls that draw only their art.
    int buttons = 0, fine = 0;
    for (QWidget* w : window.ControlPanel()->findChildren<QWidget*>()) {
      if (!w->isVisibleTo(&window) || !(dynamic_cast<TOptiButton*>(w) || dynamic_cast<THoverButton*>(w)))
        continue;
      const QImage shot = w->grab().toImage();
      ASSERT_EQ(shot.devicePixelRatio(), 2.0);
      ASSERT_EQ(shot.size(), w->size() * 2);
      ++buttons;
      fine += FinePixels(shot) > 0;
    }
    EXPECT_GT(buttons, 3);
    EXPECT_GT(fine, buttons / 2) << "most buttons show detail finer than a unit";
  }
}

TEST(HiDpi, ACanvasOfTwiceTheDensityScalesArtWithoutATwinByWholePixels) {
  TBitmap32 art(3, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x)
      art.SetPixel(x, y, 0xFF000000u | static_cast<uint32_t>(0x10 * (x + 3 * y)));
  TBitmap32 canvas = TBitmap32::Scaled(3, 2, CanvasScale(2.0));
  canvas.CopyFrom(art, TRect{0, 0, 3, 2}, 0, 0);
  const QImage image = ToQImage(canvas);
  EXPECT_EQ(image.devicePixelRatio(), 2.0);
  EXPECT_EQ(image.size(), QSize(6, 4));
  EXPECT_EQ(FinePixels(image), 0);
  EXPECT_EQ(image.pixel(5, 3), 0xFF000050u);
}
