// The video widget on a real X server: pictures put straight into the window from the renderer's
// thread while nothing lies over them, and through the window's paints when something does.
#include "platform/display.h"
#include "qt_test_util.h"
#include "ui/video_widget.h"
#include "x11_server.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QWindow>
#include <cstdlib>
#include <xcb/xcb.h>

using namespace zv;

namespace {

// A picture of one colour, drawn at whatever size it is shown.
eng::TVideoFrame Solid(QRgb colour, uint64_t sequence) {
  eng::TVideoFrame f;
  f.width = 320;
  f.height = 240;
  f.sequence = sequence;
  f.draw = [colour](uint8_t* dst, int stride, int w, int h, const eng::TPictureRect*) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        reinterpret_cast<uint32_t*>(dst + static_cast<ptrdiff_t>(y) * stride)[x] = 0xFF000000u | colour;
    return true;
  };
  return f;
}

// What the X server shows at a point of the window: asked on the program's own connection, so it
// comes after everything the program sent before.
QRgb ServerPixel(const QWidget& window, QPoint at) {
  xcb_connection_t* c = X11Connection();
  xcb_get_image_reply_t* r =
      xcb_get_image_reply(c,
                          xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, static_cast<xcb_drawable_t>(window.winId()),
                                        static_cast<int16_t>(at.x()), static_cast<int16_t>(at.y()), 1, 1, ~0u),
                          nullptr);
  QRgb pixel = 0;
  if (r && xcb_get_image_data_length(r) >= 4)
    pixel = *reinterpret_cast<const uint32_t*>(xcb_get_image_data(r)) & 0xFFFFFF;
  std::free(r);
  return pixel;
}

struct Scene : ::testing::Test {
  QWidget window;
  TVideoWidget* video = new TVideoWidget(&window);
  QWidget* over = new QWidget(&window); // stacked over the video, as the OSD's panels are
  uint64_t sequence = 0;

  void SetUp() override {
    window.resize(320, 240);
    window.setStyleSheet("background: #804020");
    video->setGeometry(0, 0, 320, 240);
    over->setGeometry(10, 10, 40, 40);
    over->setAutoFillBackground(true);
    over->setStyleSheet("background: #FF0000");
    over->hide();
    window.show();
    ASSERT_TRUE(zvtest::PumpUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }));
    // The first picture goes through a paint, which finds the way free.
    Present(0x0000FF);
    ASSERT_TRUE(zvtest::PumpUntil([&] { return ServerPixel(window, {160, 120}) == 0x0000FF; }));
  }
  void Present(QRgb colour) { video->PresentFrame(Solid(colour, ++sequence)); }
};

TEST_F(Scene, PicturesGoStraightToTheScreenUntilSomethingLiesOverThem) {
  // Nothing over the picture: it is on the screen before the window's thread runs again.
  const uint64_t direct = video->DirectPuts();
  Present(0x00FF00);
  EXPECT_EQ(video->DirectPuts(), direct + 1);
  EXPECT_EQ(ServerPixel(window, {160, 120}), 0x00FF00u);
  // A widget shown over it: from then on pictures go through paints, and the widget stays whole.
  over->show();
  Present(0xFFFF00);
  EXPECT_EQ(video->DirectPuts(), direct + 1);
  EXPECT_EQ(ServerPixel(window, {160, 120}), 0x00FF00u);
  ASSERT_TRUE(zvtest::PumpUntil([&] { return ServerPixel(window, {160, 120}) == 0xFFFF00; }));
  Present(0x00FFFF);
  ASSERT_TRUE(zvtest::PumpUntil([&] { return ServerPixel(window, {160, 120}) == 0x00FFFF; }));
  EXPECT_EQ(ServerPixel(window, {20, 20}), 0xFF0000u);
  EXPECT_EQ(video->DirectPuts(), direct + 1);
  // Gone again: the next paint finds the way free.
  over->hide();
  ASSERT_TRUE(zvtest::PumpUntil([&] { return ServerPixel(window, {20, 20}) == 0x00FFFF; }));
  Present(0xFF00FF);
  EXPECT_EQ(video->DirectPuts(), direct + 2);
  EXPECT_EQ(ServerPixel(window, {20, 20}), 0xFF00FFu);
  EXPECT_EQ(video->PictureStats().shown, sequence);
}

TEST_F(Scene, AMovedOrCoveredPictureIsNeverPutWhereItWas) {
  // Moved to the right half: a picture presented before any paint is not put at the old place.
  video->setGeometry(160, 0, 160, 240);
  Present(0x00FF00);
  EXPECT_EQ(ServerPixel(window, {40, 120}), 0x0000FFu);
  ASSERT_TRUE(zvtest::PumpUntil([&] { return ServerPixel(window, {240, 120}) == 0x00FF00; }));
  EXPECT_EQ(ServerPixel(window, {40, 120}), 0x804020u); // the window's own background
  // Then straight again, at the new place.
  const uint64_t direct = video->DirectPuts();
  Present(0xFFFFFF);
  EXPECT_EQ(video->DirectPuts(), direct + 1);
  EXPECT_EQ(ServerPixel(window, {240, 120}), 0xFFFFFFu);
  EXPECT_EQ(ServerPixel(window, {40, 120}), 0x804020u);
  // Zoomed past the widget: through paints, which show the part inside it.
  video->SetPictureRect(QRect(-80, -120, 320, 480));
  Present(0x808080);
  EXPECT_EQ(video->DirectPuts(), direct + 1);
  ASSERT_TRUE(zvtest::PumpUntil([&] { return ServerPixel(window, {240, 120}) == 0x808080; }));
}

TEST_F(Scene, WhenPicturesStopAnUncoveredWindowShowsTheLastOne) {
  Present(0x00FF00);
  Present(0xFF8000);
  ASSERT_GE(video->DirectPuts(), 2u);
  zvtest::PumpFor(std::chrono::milliseconds(600)); // paused: no more pictures
  // Another X window over ours and away again: the server asks the program for what it showed.
  xcb_connection_t* c = X11Connection();
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const xcb_window_t cover = xcb_generate_id(c);
  const uint32_t values[] = {0x000000, 1};
  const QPoint at = window.mapToGlobal(QPoint(0, 0));
  xcb_create_window(c, XCB_COPY_FROM_PARENT, cover, screen->root, static_cast<int16_t>(at.x()),
                    static_cast<int16_t>(at.y()), 320, 240, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                    XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
  xcb_map_window(c, cover);
  xcb_flush(c);
  ASSERT_TRUE(zvtest::PumpUntil([&] { return ServerPixel(window, {160, 120}) == 0x000000; }));
  xcb_destroy_window(c, cover);
  xcb_flush(c);
  EXPECT_TRUE(zvtest::PumpUntil([&] {
    return ServerPixel(window, {160, 120}) == 0xFF8000;
  })) << std::hex
      << ServerPixel(window, {160, 120});
}

TEST_F(Scene, AWindowNoLongerShownGetsNoPicturesAndShowsTheLastOneAgain) {
  xcb_connection_t* c = X11Connection();
  const auto window_id = static_cast<xcb_window_t>(window.winId());
  xcb_unmap_window(c, window_id); // as a window manager does to a minimised window
  xcb_flush(c);
  ASSERT_TRUE(zvtest::PumpUntil([&] { return !window.windowHandle()->isExposed(); }));
  const uint64_t direct = video->DirectPuts();
  Present(0x00FF00);
  Present(0xFF8000);
  EXPECT_EQ(video->DirectPuts(), direct);
  xcb_map_window(c, window_id);
  xcb_flush(c);
  EXPECT_TRUE(zvtest::PumpUntil([&] { return ServerPixel(window, {160, 120}) == 0xFF8000; }));
  Present(0xFFFFFF); // and straight again
  EXPECT_EQ(video->DirectPuts(), direct + 1);
  EXPECT_EQ(ServerPixel(window, {160, 120}), 0xFFFFFFu);
}

} // namespace

int main(int argc, char** argv) { return zvtest::RunTestsOnXvfb(argc, argv, "640x480x24"); }
