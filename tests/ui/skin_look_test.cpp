// The drawn look, rendered offscreen: the built-in art's named pieces, glyph placement of the
// clock and position, the seek bar's scale, the border's tint, skin controls built from
// definitions, and the main window switching between the looks.
#include "commands/command_codes.h"
#include "commands/model_manager.h"
#include "core/colour.h"
#include "lambda_window_host.h"
#include "map_prefs.h"
#include "plain_window.h"
#include "qt_test_util.h"
#include "skin/bar_math.h"
#include "skin/frame_art.h"
#include "skin/opti_builder.h"
#include "test_util.h"
#include "ui/about_window.h"
#include "ui/art_resources.h"
#include "ui/builtin_bars.h"
#include "ui/main_window.h"
#include "ui/popup_menu.h"
#include "ui/video_panel.h"
#include "ui/zv_caption.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QTest>
#include <QTime>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>
#include <functional>
#include <map>

using namespace zv;

namespace {

// Turns a widget's rendering into a TBitmap32 so its pixels compare as ARGB words with the base
// bitmap.
TBitmap32 Grab(QWidget& w) { return FromQImage(w.grab().toImage()); }

// Every pixel of the base bitmap's piece that is not the key colour shows at (dx, dy) of `shot`.
::testing::AssertionResult ShowsPiece(const TBitmap32& shot, const TBaseSkin& skin, TRect piece, int dx, int dy) {
  // Key-coloured pixels and those falling outside the shot are skipped, so the check fails only on
  // a drawn pixel of another colour, or on a piece with nothing to compare.
  int lit = 0;
  for (int y = piece.top; y < piece.bottom; ++y)
    for (int x = piece.left; x < piece.right; ++x) {
      uint32_t p = skin.Bitmap().Pixel(x, y);
      if (p == skin.KeyArgb())
        continue;
      const int sx = dx + x - piece.left, sy = dy + y - piece.top;
      if (sx < 0 || sy < 0 || sx >= shot.Width() || sy >= shot.Height())
        continue; // cut off by the widget's edge
      ++lit;
      uint32_t got = shot.Pixel(sx, sy);
      if (got != p)
        return ::testing::AssertionFailure()
               << "pixel " << x << "," << y << " of the piece shows as " << std::hex << got << " instead of " << p;
    }
  // Without this, a piece that is all key colour or entirely cut off would pass without checking
  // anything.
  if (lit == 0)
    return ::testing::AssertionFailure() << "the piece is empty";
  return ::testing::AssertionSuccess();
}

// The skin controls' view of a program: a registry, a tick, a player at a position.
struct FakeHost : ISkinHost {
  TModelManager models;
  TBlindNotifier tick;
  bool player = true;
  // Times are in 100 ns units: 72 000 000 000 is two hours. seeks records each SeekTo in order.
  int64_t position = 0, duration = 72'000'000'000;
  std::vector<int64_t> seeks;
  int volume = 40;
  TBasicModelManager& Models() override { return models; }
  TBlindNotifier& Tick() override { return tick; }
  bool HasPlayer() const override { return player; }
  int64_t Position() const override { return position; }
  int64_t Duration() const override { return duration; }
  void SeekTo(int64_t p) override { seeks.push_back(p); }
  int Volume() const override { return volume; }
  void SetVolume(int v) override { volume = v; }
  // FormatText and Lang wrap their input in different brackets, so a shown text tells which one
  // produced it, as the [{TITLE}] checked later does.
  std::string FormatText(std::string_view t) const override { return "[" + std::string(t) + "]"; }
  std::string Lang(std::string_view key) const override { return "<" + std::string(key) + ">"; }
};

} // namespace

TEST(SkinLook, TheBuiltInArtHoldsEveryNamedPiece) {
  TBaseSkin skin;
  const TBitmap32& b = skin.Bitmap();
  ASSERT_GE(b.Width(), 819);
  ASSERT_GE(b.Height(), 126);
  // 31 button strips of 21 pixels from x = 0, one of them (before the subtitle button) empty;
  // five caption strips of 15 from x = 652.
  auto lit = [&](int x0, int y0, int w, int h) {
    // Counts the pixels of a w x h block that are not the key colour.
    int n = 0;
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x)
        n += b.Pixel(x, y) != skin.KeyArgb();
    return n;
  };
  // Strip s spans x 21s to 21s + 20 in all six rows; strip 14 alone is empty.
  for (int strip = 0; strip < 31; ++strip)
    for (int row = 0; row < 6; ++row)
      EXPECT_EQ(lit(21 * strip, 21 * row, 21, 21) > 0, strip != 14) << "strip " << strip << " row " << row;
  // Caption strip s spans x 652 + 15s to 652 + 15s + 14, so strip 4 ends at 726.
  for (int strip = 0; strip < 5; ++strip)
    for (int row = 0; row < 6; ++row)
      EXPECT_GT(lit(652 + 15 * strip, 15 * row, 15, 15), 0) << "caption strip " << strip;
  // Pictures whose rectangles the bars read.
  const TRect pieces[] = {{747, 77, 764, 94},   {765, 77, 774, 86}, {765, 87, 774, 96},
                          {727, 37, 787, 54},   {788, 37, 793, 54}, {727, 55, 780, 76},
                          {652, 105, 758, 126}, {727, 77, 736, 98}, {737, 77, 746, 98}};
  // lit is given Width and Height, so right and bottom lie one past the piece, as in ShowsPiece's
  // loops.
  for (const TRect& r : pieces)
    EXPECT_GT(lit(r.left, r.top, r.Width(), r.Height()), 0) << r.left << "," << r.top;
  // The colours: the key, and the region colours apart from it and readable against each other.
  EXPECT_EQ(b.Pixel(771, 121), skin.KeyArgb());
  for (auto [x, y] : {std::pair{761, 103}, {770, 103}, {762, 104}, {771, 104}, {761, 114}, {773, 109}, {762, 117}})
    EXPECT_NE(b.Pixel(x, y), skin.KeyArgb()) << x << "," << y;
  EXPECT_EQ(b.Pixel(761, 107), 0xFF000000u) << "the video area is black";
  EXPECT_NE(skin.Colour(761, 103), skin.Colour(762, 104)) << "caption text on its caption";
  EXPECT_EQ(TBaseSkin::BuiltInBorder().Width(), 24);
  EXPECT_EQ(TBaseSkin::BuiltInBorder().Height(), 53);
}

TEST(SkinLook, ThePixelPicturesOfEveryStartAreTheIconAndLogosAndDamagedOnesAreRefused) {
  // The icon is the installed one's picture (the PNG unpremultiplies, so a step of rounding).
  const QImage icon = ArtPixels("zelvar.zvpx");
  // Both images are brought to the same premultiplied format; red or alpha may differ by one for
  // rounding.
  const QImage png = QImage(":/art/zelvar.png").convertToFormat(QImage::Format_ARGB32_Premultiplied);
  ASSERT_EQ(icon.size(), QSize(64, 64));
  ASSERT_EQ(png.size(), icon.size());
  int far = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const QRgb a = icon.pixel(x, y), b = png.pixel(x, y);
      far += std::abs(qRed(a) - qRed(b)) > 1 || std::abs(qAlpha(a) - qAlpha(b)) > 1;
    }
  EXPECT_EQ(far, 0);
  EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0) << "a round icon: its corner shows the desktop";
  for (const char* logo : {"LogoDefault.zvpx", "Logo8March.zvpx"}) {
    const QImage l = ArtPixels(logo);
    EXPECT_EQ(l.size(), QSize(300, 120)) << logo;
    int drawn = 0;
    for (int y = 0; y < l.height(); ++y)
      for (int x = 0; x < l.width(); ++x)
        drawn += l.pixel(x, y) != l.pixel(0, 0);
    // More than a twentieth of the logo differs from its corner pixel, 300 x 120 / 20 = 1800
    // pixels, so a blank logo fails.
    EXPECT_GT(drawn, l.width() * l.height() / 20) << logo;
  }
  // A valid 2 x 3 picture: a 12-byte header of the ZVPX tag, width 2 and height 3 as little-endian
  // 32-bit numbers, then 2 * 3 * 4 bytes of pixels.
  std::string good(12 + 2 * 3 * 4, '\x7f');
  good.replace(0, 12, std::string("ZVPX\x02\0\0\0\x03\0\0\0", 12));
  EXPECT_EQ(PixelImage(good).size(), QSize(2, 3));
  // Refused: empty, a bare tag, a wrong tag, too few pixel bytes, one byte too many, a zero width,
  // and a width near the largest signed 32-bit value whose pixels the data cannot hold.
  for (const std::string& bad :
       {std::string(), std::string("ZVPX"), "ZVPQ" + good.substr(4), good.substr(0, 20), good + "x",
        std::string("ZVPX\0\0\0\0\x03\0\0\0", 12), std::string("ZVPX\xff\xff\xff\x7f\x01\0\0\0", 12) + good.substr(12)})
    EXPECT_TRUE(PixelImage(bad).isNull()) << bad.size();
}

TEST(SkinLook, TheBuiltInPackageHasTheAreasAndFontsOfItsDefinitions) {
  FakeHost host;
  TOptiBuilder builder(host);
  TMemoryStream package(TBaseSkin::BuiltInPackage());
  builder.LoadFromStream(package);
  const std::map<std::string, std::pair<int, int>> sizes = {
      {"CP.bg", {372, 99}},        {"CP.BtnPlay", {63, 127}},    {"CP.BtnFStep", {43, 87}}, {"CP.BtnFF", {43, 87}},
      {"CP.BtnEject", {55, 103}},  {"CP.PosBG", {171, 25}},      {"CP.BtnZI", {20, 79}},    {"CP.BtnPrefs", {20, 79}},
      {"CP.BtnPlPrev", {25, 87}},  {"CP.BtnPlist", {51, 77}},    {"CP.BtnMute", {41, 79}},  {"CP.SeekThumb", {24, 12}},
      {"CP.SeekBG2", {24, 21}},    {"CP.SeekBGfill2", {24, 21}}, {"CP.Digits", {86, 8}},    {"CP.SeekDgts", {52, 6}},
      {"CP.SeekHiTick", {1, 3}},   {"CP.VolBG", {7, 10}},        {"CP.VolThumb", {10, 10}}, {"Cap.bg", {28, 21}},
      {"Cap.brd", {29, 52}},       {"Cap.TitleBG", {19, 16}},    {"Cap.btExit", {16, 50}},  {"Cap.btTop", {33, 50}},
      {"Logo.Splash", {207, 191}}, {"Menu.bg", {23, 23}},        {"Menu.pics", {33, 84}},   {"About.bg", {389, 185}},
      {"About.btDev", {170, 107}}, {"PL.bg", {14, 46}},          {"PL.btRepeat", {45, 79}}, {"PL.btSave", {22, 79}}};
  for (const auto& [ref, size] : sizes) {
    TOptiArea a;
    ASSERT_TRUE(builder.Resource().GetArea(ref, a)) << ref;
    EXPECT_EQ(a.Width(), size.first) << ref;
    EXPECT_EQ(a.Height(), size.second) << ref;
  }
  // Each font needs a glyph of positive width, of the given height, for every listed character,
  // the leading space included: 7 high for Digits, 5 for SeekDgts.
  for (auto [id, chars, height] : {std::tuple{"Digits", " 0123456789>:<", 7}, {"SeekDgts", " 0123456789:", 5}}) {
    auto font = builder.Resource().GetFont(id);
    ASSERT_NE(font, nullptr) << id;
    for (unsigned char c : std::string(chars)) {
      EXPECT_GT(font->Glyphs[c].width, 0) << id << " '" << c << "'";
      EXPECT_EQ(font->Glyphs[c].rect.Height(), height) << id;
    }
  }
  // The four definitions the window builds.
  QWidget host400;
  // The definitions are built inside a 400 x 99 widget, the height of the package's control panel
  // background.
  host400.resize(400, 99);
  for (const char* def : {"WndBorder", "Caption", "CtlPanel", "PListPanel", "WndAbout"})
    EXPECT_NE(builder.BuildDef(def, &host400), nullptr) << def;
}

TEST(SkinLook, ClockAndPositionGlyphsLandWhereTheBarsPlaceThem) {
  TBaseSkin skin;
  TTimeBar clock(nullptr, skin);
  clock.resize(53, 21);
  // 21:05 lays out digits 2, 1, 0, 5; digit d comes from x 727 + 9d, eight wide, rows 19 to 35.
  clock.SetText("21:05");
  TBitmap32 shot = Grab(clock);
  // Digits at x 5, 15, 29, 39 and the colon at 25, all at y 2, from the strip at (726, 18).
  const std::pair<int, int> glyphs[] = {{2, 5}, {1, 15}, {0, 29}, {5, 39}};
  for (auto [digit, x] : glyphs)
    EXPECT_TRUE(ShowsPiece(shot, skin, TRect{727 + 9 * digit, 19, 727 + 9 * digit + 8, 36}, x, 2)) << digit;
  EXPECT_TRUE(ShowsPiece(shot, skin, TRect{817, 19, 819, 36}, 25, 2)) << "the colon";
  // With a space where the colon was, its two columns show the background picture at (727, 55), or
  // region colour (761, 114) where that picture is key-coloured.
  clock.SetText("21 05");
  TBitmap32 blink = Grab(clock);
  for (int y = 2; y < 19; ++y)
    for (int x = 25; x < 27; ++x)
      EXPECT_EQ(blink.Pixel(x, y), skin.Bitmap().Pixel(727 + x, 55 + y) == skin.KeyArgb()
                                       ? skin.Bitmap().Pixel(761, 114)
                                       : skin.Bitmap().Pixel(727 + x, 55 + y))
          << "no colon at " << x << "," << y;

  TPosBar pos(nullptr, skin);
  pos.resize(106, 21);
  // Fifteen characters; the table checks eight of them by offset in the glyph row at x 727, width,
  // and expected x.
  pos.SetText("0:00:00/1:30:00");
  shot = Grab(pos);
  // Glyphs a pixel apart from x = 4, the eighth character (the slash) a pixel further apart.
  struct Glyph {
    int offset, width, x;
  } expect[] = {{0, 7, 4}, {80, 2, 12}, {0, 7, 15}, {83, 4, 51}, {8, 7, 57}, {80, 2, 65}, {24, 7, 68}, {0, 7, 95}};
  // Worked spacing: the 7-wide 0 at 4 ends at 10, a gap of 1 puts the 2-wide colon at 12, and the
  // next 0 at 15; the slash at 51 and the 1 at 57 each come one pixel later than that spacing
  // gives, once on each side of the slash.
  for (const Glyph& g : expect)
    EXPECT_TRUE(ShowsPiece(shot, skin, TRect{727 + g.offset, 1, 727 + g.offset + g.width, 18}, g.x, 2)) << g.x;
}

TEST(SkinLook, TheSeekBarDrawsItsScaleAndMarksOnTheBar) {
  TBaseSkin skin;
  TTimeTrackBar bar(nullptr, skin);
  bar.resize(454, 21);
  bar.SetDuration(72'000'000'000); // two hours
  bar.SetPosition(36'000'000'000);
  bar.SetMark(0, 18'000'000'000);
  bar.SetMark(100, 1); // ignored
  // An index outside the marks reads back 0.
  EXPECT_EQ(bar.GetMark(100), 0);
  // The track runs from x 18 to 454 - 18 = 436, 418 pixels; half of two hours puts the thumb at 18
  // + 209 = 227.
  EXPECT_EQ(bar.ThumbX(), 18 + 418 / 2);
  TBitmap32 shot = Grab(bar);
  const uint32_t scale = skin.Bitmap().Pixel(762, 117);
  QFont f("Small Fonts");
  f.setPixelSize(9);
  int labelWidth = QFontMetrics(f).horizontalAdvance("0:00:00");
  // The step comes from the duration and from how many labels fit in 418 pixels with 15 between
  // them, and a tick is checked at each multiple of it.
  int64_t step = ScaleStep(72'000'000'000, 418 / (labelWidth + 15));
  for (int64_t t = 0; t <= 72'000'000'000; t += step) {
    int x = 18 + static_cast<int>(MulDiv(t, 418, 72'000'000'000));
    if (std::abs(x - bar.ThumbX()) > 5 && std::abs(x - (18 + 418 / 4)) > 5) { // not under the marker or the mark
      EXPECT_EQ(shot.Pixel(x, 15), scale) << "a tick at " << x;
    }
  }
  EXPECT_EQ(shot.Pixel(454 - 18, 15), scale) << "the end of the scale";
  // The marker piece is 9 wide, so x - 4 centres it on the thumb; the bookmark at a quarter of two
  // hours sits at 18 + 104.
  EXPECT_TRUE(ShowsPiece(shot, skin, TRect{765, 77, 774, 86}, bar.ThumbX() - 4, 10)) << "the position marker";
  EXPECT_TRUE(ShowsPiece(shot, skin, TRect{765, 87, 774, 96}, 18 + 418 / 4 - 4, 13)) << "the bookmark";
  // A chapter's start: a tick under the track, where the scale has none.
  const int chapterX = 18 + static_cast<int>(MulDiv(54'000'000'000, 418, 72'000'000'000)) + 3;
  EXPECT_NE(shot.Pixel(chapterX, 17), scale);
  bar.SetChapters({0, 54'000'000'000 + 3 * 72'000'000'000 / 418});
  TBitmap32 marked = Grab(bar);
  EXPECT_EQ(marked.Pixel(chapterX, 17), scale);
  EXPECT_EQ(marked.Pixel(18, 17), shot.Pixel(18, 17)) << "the film's start is no chapter mark";
  // Pressing sets the position from x; a bar without a duration stays put.
  QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(18 + 418 / 4, 5));
  EXPECT_TRUE(bar.Dragging());
  // The press at x 18 + 104 gives position 104 * 72 000 000 000 / 418 and starts a drag.
  EXPECT_EQ(bar.Position(), 104 * 72'000'000'000 / 418);
  QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(18 + 418 / 4, 5));
  // With no duration the thumb is reported at x 0.
  bar.SetDuration(0);
  EXPECT_EQ(bar.ThumbX(), 0);

  TVolumeTrackBar volume(nullptr, skin);
  volume.resize(65, 17);
  int changes = 0;
  volume.onChange = [&] { ++changes; };
  // x 33 of the 65-wide volume bar gives 50, and 250 is clamped to 100; both changes call
  // onChange, two calls in all.
  QTest::mousePress(&volume, Qt::LeftButton, {}, QPoint(33, 8));
  EXPECT_EQ(volume.Value(), 50);
  volume.SetVolume(250);
  EXPECT_EQ(volume.Value(), 100);
  EXPECT_EQ(changes, 2);
  TCPULoad load(nullptr, skin);
  // The load is clamped at both ends of 0 to 100.
  load.SetLoad(-5);
  EXPECT_EQ(load.Load(), 0);
  load.SetLoad(180);
  EXPECT_EQ(load.Load(), 100);
}

TEST(SkinLook, SkinControlsPlaceThemselvesAndFollowTheirModels) {
  zvtest::TempDir dir;
  TBitmap32 art(40, 40, 0xFF202020u);
  // Each pixel's red is its x and its green its y, so a grabbed pixel tells which art position it
  // came from.
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x)
      art.SetPixel(x, y, 0xFF000000u | static_cast<uint32_t>(x << 16) | static_cast<uint32_t>(y << 8));
  zvtest::WriteFile(dir.file("a.bmp"), WriteBmp(art));
  zvtest::WriteFile(dir.file("interface.xml"),
                    R"(<SKIN><IMAGE id="I" file="a.bmp"><AREA id="btn" pos="0,0" size="33,33"/></IMAGE>
    <CTLDEF id="Bar" type="panel" size="400,21">
      <CONTROL type="GfxBtn" pos="-52,2" size="16,16" img="I.btn" link="X.Toggle"/>
      <CONTROL type="Text" pos="39,4" size="-60,16" text="{TITLE}"/>
      <CONTROL type="Wobble" id="odd" pos="1,1" size="5,5"/>
    </CTLDEF></SKIN>)");
  FakeHost host;
  host.models.Register("X.Toggle", std::make_unique<TSInt32Model>(1));
  TOptiBuilder builder(host);
  builder.Load(dir.str());
  QWidget parent;
  parent.resize(400, 21);
  parent.show(); // resizes reach shown widgets
  auto root = builder.BuildDef("bar", &parent);
  ASSERT_NE(root, nullptr);
  ASSERT_EQ(root->Children.size(), 3u);
  // Children follow the definition's order: button, text, then the unknown type.
  auto* button = dynamic_cast<TOptiButton*>(root->Children[0]->Control());
  auto* text = dynamic_cast<TOptiText*>(root->Children[1]->Control());
  ASSERT_TRUE(button && text);
  EXPECT_NE(dynamic_cast<TOptiDummy*>(root->Children[2]->Control()), nullptr) << "an unknown type is a dummy";
  // A negative pos counts from the parent's right edge and a negative size from its width: 400 -
  // 52 = 348, and 400 - 39 - 60 = 301.
  EXPECT_EQ(button->geometry(), QRect(348, 2, 16, 16));
  EXPECT_EQ(text->geometry(), QRect(39, 4, 301, 16));
  root->Control()->resize(600, 21);
  EXPECT_EQ(button->x(), 548) << "52 pixels from the right edge";
  EXPECT_EQ(text->width(), 501) << "stretching with its parent";
  EXPECT_EQ(button->toolTip(), "") << "a link without a hint";
  // The model's value 1 shows the second column; a click sets it to 0 and the first column.
  EXPECT_EQ(button->Column(), 1);
  // Column 1 is the area's second column: a 16-wide button over the 33-wide area starts at art x
  // 17.
  EXPECT_EQ(Grab(*button).Pixel(0, 0), art.Pixel(17, 0));
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(host.models.GetInt("X.Toggle"), 0);
  EXPECT_EQ(button->Column(), 0);
  // The text follows the tick.
  host.tick.Notify();
  // The text is shown through FormatText, hence the square brackets.
  EXPECT_EQ(text->Shown(), "[{TITLE}]");
  // Deleting the root control frees its children; once root is reset, no control is left on the
  // tick.
  delete root->Control();
  root.reset();
  EXPECT_EQ(host.tick.Count(), 0u) << "freed controls leave the tick";
}

// A skin of 30 000 sibling controls (a few kilobytes zipped) overflowed the stack when its window
// was painted, and controls nested thousands deep overflow it while they are built: a skin builds
// its first thousand controls, nested at most 32 deep, and the window paints.
TEST(SkinLook, AHostileSkinBuildsAThousandControlsAtMostAndPaints) {
  zvtest::TempDir dir;
  // 30 000 siblings and 200 nested panels, both well past the limits.
  std::string xml = R"(<SKIN><CTLDEF id="Wide" type="panel" size="400,21">)";
  for (int i = 0; i < 30000; ++i)
    xml += R"(<CONTROL type="Dummy" pos="1,1" size="2,2"/>)";
  xml += R"(</CTLDEF><CTLDEF id="Deep" type="panel" size="400,21">)";
  for (int i = 0; i < 200; ++i)
    xml += R"(<CONTROL type="Panel" pos="0,0" size="-1,-1">)";
  for (int i = 0; i < 200; ++i)
    xml += "</CONTROL>";
  xml += "</CTLDEF></SKIN>";
  zvtest::WriteFile(dir.file("interface.xml"), xml);
  FakeHost host;
  QWidget parent;
  parent.resize(400, 21);
  parent.show();
  {
    TOptiBuilder builder(host);
    builder.Load(dir.str());
    auto wide = builder.BuildDef("wide", &parent);
    ASSERT_NE(wide, nullptr);
    // kMaxControls counts the root too, so the wide panel gets one child fewer.
    EXPECT_EQ(wide->Children.size(), static_cast<size_t>(TOptiBuilder::kMaxControls - 1));
    // The limit belongs to the builder, so a fresh builder is made below for the deep definition.
    EXPECT_EQ(builder.BuildDef("deep", &parent), nullptr) << "the skin's controls are spent";
    EXPECT_FALSE(parent.grab().isNull());
    delete wide->Control();
  }
  TOptiBuilder builder(host);
  builder.Load(dir.str());
  auto deep = builder.BuildDef("deep", &parent);
  ASSERT_NE(deep, nullptr);
  int levels = 0;
  // Walks down first children; counting the root, kMaxDepth + 1 levels remain.
  for (const TOptiWrapper* w = deep.get(); w; w = w->Children.empty() ? nullptr : w->Children.front().get())
    ++levels;
  EXPECT_EQ(levels, TOptiBuilder::kMaxDepth + 1);
  EXPECT_FALSE(parent.grab().isNull());
  delete deep->Control();
}

// Controls larger than any screen, or placed far beyond it, are held to four screens: a control
// of 20 000 x 20 000 took 1.6 GB at each paint, and 100 000 x 100 000 threw at each paint.
TEST(SkinLook, AControlIsNoLargerThanFourScreens) {
  zvtest::TempDir dir;
  zvtest::WriteFile(dir.file("interface.xml"),
                    R"(<SKIN><CTLDEF id="Huge" type="panel" size="400,21"><CONTROL type="Panel" pos="2147483647,-5" )"
                    R"(size="100000,100000"/><CONTROL type="Panel" pos="1,1" size="20,10"/></CTLDEF></SKIN>)");
  FakeHost host;
  QWidget parent;
  parent.resize(400, 21);
  parent.show();
  TOptiBuilder builder(host);
  builder.Load(dir.str());
  auto huge = builder.BuildDef("huge", &parent);
  ASSERT_NE(huge, nullptr);
  ASSERT_EQ(huge->Children.size(), 2u);
  const QSize most = QGuiApplication::primaryScreen()->size() * 4;
  const QRect big = huge->Children[0]->Control()->geometry(), small = huge->Children[1]->Control()->geometry();
  EXPECT_EQ(big.size(), most);
  // The x of 2147483647 is pulled back to four screen widths while the y of -5 is kept.
  EXPECT_EQ(big.topLeft(), QPoint(most.width(), -5));
  EXPECT_EQ(small, QRect(1, 1, 20, 10)) << "an ordinary control keeps its place";
  EXPECT_FALSE(parent.grab().isNull());
  delete huge->Control();
}

TEST(SkinLook, TheWindowSwitchesLooksAndKeepsControlsWhenASkinFails) {
  zvtest::TempDir home;
  // Points the program's home at a temporary directory so the Broken skin is found by name.
  qputenv("ZELVAR_HOME", home.str().c_str());
  std::filesystem::create_directories(home.path() / "Skins" / "Broken");
  zvtest::WriteFile(home.file("Skins/Broken/interface.xml"), R"(<SKIN><IMAGE id="X" file="missing.bmp"/></SKIN>)");
  TfrMain window;
  window.resize(500, 400);
  window.show();
  // Two rounds, so every look is also reached from the one after it; package[i] expects a 99-high
  // control panel from the package or the built-in 79-high bars, Broken with the bars and an
  // unknown name with the package.
  const std::string looks[] = {" <TQ-41> ", " <XP.Blue> ", "Broken", "no such skin", " <XP.Blue> "};
  const bool package[] = {true, false, false, true, false};
  for (int round = 0; round < 2; ++round)
    for (size_t i = 0; i < std::size(looks); ++i) {
      window.ApplySkin(looks[i]);
      zvtest::PumpFor(std::chrono::milliseconds(5));
      EXPECT_EQ(window.PackageSkinShown(), package[i]) << looks[i];
      EXPECT_EQ(window.ControlPanel()->height(), package[i] ? 99 : 79) << looks[i];
      EXPECT_EQ(window.SeekBar()->isVisible(), !package[i]) << looks[i] << ": the built-in bars come back";
      // No stock control in the bars, whichever look.
      EXPECT_TRUE(window.ControlPanel()->findChildren<QAbstractButton*>().isEmpty());
      EXPECT_TRUE(window.ControlPanel()->findChildren<QAbstractSlider*>().isEmpty());
      EXPECT_TRUE(window.CaptionBar()->findChildren<QLabel*>().isEmpty());
      // Removed skins' controls go as soon as the loop gets to them; they never pile up.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      int controls = 0, shown = 0;
      for (QWidget* w : window.ControlPanel()->findChildren<QWidget*>())
        if (dynamic_cast<TOptiWidget*>(w)) {
          ++controls;
          shown += w->isVisibleTo(window.ControlPanel()) ? 1 : 0;
        }
      EXPECT_EQ(shown > 0, package[i]) << looks[i];
      // Under 60 after repeated switches shows that old controls do not accumulate.
      EXPECT_LT(controls, 60) << looks[i];
    }
  // The border: the built-in picture tinted with the caption colour of the plain look.
  TBitmap32 shot = Grab(window);
  ASSERT_NE(window.Border(), nullptr);
  // The border is tinted with region colour (761, 103) when active and (770, 103) otherwise.
  const int colourX = window.Border()->Active() ? 761 : 770;
  TBitmap32 tinted = TintPicture(TBaseSkin::BuiltInBorder(), window.BaseSkin().Colour(colourX, 103));
  // Row 200 of the window is compared with row 30 of the 53-high built-in border.
  EXPECT_EQ(shot.Pixel(0, 200), tinted.Pixel(0, 30));
  EXPECT_EQ(shot.Pixel(2, 200), tinted.Pixel(2, 30));
  // Cleared so later tests do not find this temporary home.
  qunsetenv("ZELVAR_HOME");
}

TEST(SkinLook, FullScreenAndBackRestoresTheWindowAndItsPanels) {
  zvtest::MapPrefs prefs;
  TfrMain window;
  zvtest::UsePlainLook(window, prefs);
  window.show();
  window.resize(500, 400);
  zvtest::PumpFor(std::chrono::milliseconds(20));
  const QSize before = window.size();
  window.ToggleFullScreen();
  zvtest::PumpFor(std::chrono::milliseconds(20));
  EXPECT_TRUE(window.FullScreen());
  EXPECT_FALSE(window.ControlPanelVisible()) << "full screen starts without panels";
  EXPECT_EQ(window.Border()->InnerRect(window.size()), QRect(QPoint(0, 0), window.size())) << "no frame";
  window.ToggleFullScreen();
  zvtest::PumpFor(std::chrono::milliseconds(20));
  EXPECT_FALSE(window.FullScreen());
  EXPECT_TRUE(window.ControlPanelVisible()) << "and the window has them";
  EXPECT_EQ(window.size(), before);
  // Toggling the panels twice: the same window, the picture never moving on the screen.
  const QRect frame = window.geometry();
  const QPoint picture = window.Panel()->mapToGlobal(QPoint(0, 0));
  window.TogglePanels();
  EXPECT_EQ(window.Panel()->mapToGlobal(QPoint(0, 0)), picture);
  // Hiding the panels takes the 79-high control panel and 20 more off the height, while the
  // picture stays in place on the screen.
  EXPECT_EQ(window.height(), frame.height() - 79 - 20);
  window.TogglePanels();
  EXPECT_EQ(window.geometry(), frame);
  // The size limits: the control panel keeps the window 380 wide and a panel high.
  window.resize(100, 100);
  EXPECT_GE(window.width(), 380 + 10);
  EXPECT_GE(window.height(), 79 + 20 + 8 + 10);
}

TEST(SkinLook, StayOnTopFollowsItsButtonAndTheFullScreenPreference) {
  zvtest::MapPrefs prefs;
  TModelManager models;
  models.Register("App.StayOnTop", std::make_unique<TSInt32Model>(0));
  zvtest::LambdaWindowHost windowHost; // outlives the window
  TfrMain window;
  TMainContext ctx;
  ctx.prefs = &prefs;
  ctx.models = &models;
  bool fullScreenSwitch = true;
  // The host answers the full-screen question with this variable, so the postponed play below goes
  // full screen.
  windowHost.fullScreenSwitch = [&] { return fullScreenSwitch; };
  ctx.host = &windowHost;
  window.SetContext(ctx);
  window.show();
  auto onTop = [&] { return window.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint); };
  EXPECT_FALSE(onTop());
  window.ToggleStayOnTop();
  EXPECT_TRUE(onTop());
  EXPECT_TRUE(prefs.GetBool("FrontEnd.StayOnTop"));
  EXPECT_EQ(models.GetInt("App.StayOnTop"), 1);
  EXPECT_TRUE(window.Button(cmdStayOnTop)->Checked());
  window.ToggleStayOnTop();
  EXPECT_FALSE(onTop());
  // "/FULLSCREEN": the postponed playback ends in full screen, which stays on top by default.
  window.RequestPostponedPlay();
  // One tick at the current time runs the postponed play.
  window.Tick(QTime::currentTime());
  EXPECT_TRUE(window.FullScreen());
  EXPECT_TRUE(onTop());
  prefs.SetString("Video.StayOnTopInFullScreenMode", "0");
  // With the preference at 0, SetStayOnTop(false) takes the flag off even in full screen.
  window.SetStayOnTop(false);
  EXPECT_FALSE(onTop());
  window.ToggleFullScreen();
  EXPECT_FALSE(window.FullScreen());
}

TEST(SkinLook, CoversAreFoundInAnyCaseAndDecodedNoLargerThanTheCap) {
  zvtest::TempDir dir;
  QImage small(120, 90, QImage::Format_RGB32);
  small.fill(Qt::red);
  ASSERT_TRUE(small.save(QString::fromStdString(dir.file("cover.JPG")), "JPG"));
  TfrMain window;
  // The cover is named in capitals and is still found beside film.mkv.
  window.ShowCover(dir.file("film.mkv"));
  EXPECT_EQ(window.Panel()->Picture().size(), QSize(120, 90));
  QImage wide(6000, 100, QImage::Format_RGB32);
  wide.fill(Qt::blue);
  ASSERT_TRUE(wide.save(QString::fromStdString(dir.file("wide.jpg")), "JPG"));
  // 6000 pixels wide is cut to the 4096 cap.
  EXPECT_EQ(LoadPicture(dir.file("wide.jpg")).width(), 4096);
  zvtest::WriteFile(dir.file("broken.jpg"), "\xFF\xD8 not a picture");
  EXPECT_TRUE(LoadPicture(dir.file("broken.jpg")).isNull());
  // In full screen a picture takes the screen's height and a little more.
  EXPECT_EQ(TVideoPanel::PictureRect(QSize(1920, 1080), QSize(500, 500), true), QRect(370, -49, 1179, 1179));
  // Full screen: a 500 x 500 picture becomes 1179 high on a 1080 screen, centred at (1920 - 1179)
  // / 2 = 370 and (1080 - 1179) / 2 = -49; otherwise a picture that fits keeps its size, centred
  // at (400 - 200) / 2 and (300 - 100) / 2, both 100.
  EXPECT_EQ(TVideoPanel::PictureRect(QSize(400, 300), QSize(200, 100)), QRect(100, 100, 200, 100));
}

TEST(SkinLook, TheAboutWindowInBothLayoutsSitsOverTheMainWindow) {
  // Centred over the main window, never off the screen's top or left.
  const struct {
    QRect main;
    QSize about;
    QPoint at;
  } places[] = {{{100, 100, 500, 400}, {277, 127}, {211, 236}},
                {{0, 0, 200, 100}, {389, 185}, {0, 0}},
                {{-300, 50, 400, 300}, {277, 127}, {0, 136}}};
  // Worked: 100 + (500 - 277) / 2 = 211 and 100 + (400 - 127) / 2 = 236; for the third, -300 + 61
  // is held at 0 while y is 50 + 86 = 136.
  for (const auto& p : places)
    EXPECT_EQ(AboutPosition(p.main, p.about), p.at) << p.main.x();

  zvtest::MapPrefs prefs;
  TfrMain window;
  TMainContext ctx;
  ctx.prefs = &prefs;
  window.SetContext(ctx);
  window.resize(500, 400);
  window.show();
  struct Look {
    const char* skin;
    QSize size;
    QRect help;
  } looks[] = {{" <XP.Blue> ", {277, 127}, {196, 4, 77, 45}}, {" <TQ-41> ", {389, 185}, {282, 54, 95, 45}}};
  for (const Look& look : looks) {
    window.ApplySkin(look.skin);
    std::string shown;
    // ShowAbout runs the dialog modally, so the checks are queued on a zero timer and run inside
    // its loop once the dialog is up.
    QTimer::singleShot(0, [&] {
      auto* about = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(about, nullptr);
      auto* frAbout = dynamic_cast<TfrAbout*>(about);
      ASSERT_NE(frAbout, nullptr);
      EXPECT_EQ(frAbout->size(), look.size) << look.skin;
      EXPECT_EQ(frAbout->HelpButton()->geometry(), look.help) << look.skin;
      EXPECT_EQ(frAbout->Skinned(), window.PackageSkinShown());
      // The Address label exists only in the unskinned layout.
      EXPECT_EQ(frAbout->findChild<QLabel*>("Address") != nullptr, !frAbout->Skinned());
      shown = frAbout->windowTitle().toStdString();
      // Help runs the help command and closes the window.
      QTest::mouseClick(frAbout->HelpButton(), Qt::LeftButton);
    });
    std::vector<int> commands;
    window.executeCommand = [&](int code) { commands.push_back(code); };
    window.ShowAbout("Zelvar 4.4 (build 512)");
    EXPECT_EQ(shown, "Zelvar 4.4 (build 512)");
    EXPECT_EQ(commands, std::vector<int>{cmdHelp}) << look.skin;
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  }
}

TEST(SkinLook, TheVideoAreaRunsTheMouseAndWheelSettings) {
  zvtest::MapPrefs prefs;
  TfrMain window;
  TMainContext ctx;
  ctx.prefs = &prefs;
  std::vector<QPoint> menus;

  window.SetContext(ctx);
  // Records the cursor each time the menu is about to show, which counts its openings.
  QObject::connect(window.Menu(), &QMenu::aboutToShow, [&] { menus.push_back(QCursor::pos()); });
  window.resize(500, 400);
  window.show();
  std::vector<int> commands;
  window.executeCommand = [&](int code) { commands.push_back(code); };
  QWidget* video = window.Panel();
  const QPoint mid = video->rect().center();
  const struct {
    const char* key;
    const char* value;
    std::function<void()> act;
    std::vector<int> expected;
  } cases[] = {
      {"Mouse.Right", "0", [&] { QTest::mouseClick(video, Qt::RightButton, {}, mid); }, {cmdControlPanel}},
      {"Mouse.Right", "1", [&] { QTest::mouseClick(video, Qt::RightButton, {}, mid); }, {}},
      {"Mouse.Left", "0", [&] { QTest::mouseClick(video, Qt::LeftButton, {}, mid); }, {cmdPlayPause}},
      {"Mouse.Left", "2", [&] { QTest::mouseClick(video, Qt::LeftButton, {}, mid); }, {cmdMute}},
      {"Mouse.Middle", "0", [&] { QTest::mouseClick(video, Qt::MiddleButton, {}, mid); }, {cmdFullScreen}},
      {"Mouse.LeftDbl",
       "1",
       [&] {
         prefs.SetString("Mouse.Left", "1"); // the press drags, the double click's release acts
         QTest::mouseDClick(video, Qt::LeftButton, {}, mid);
         QTest::mouseRelease(video, Qt::LeftButton, {}, mid); // as the platform sends it
       },
       {cmdFullScreen}},
      {"Mouse.Wheel",
       "0",
       [&] {
         // -240 is two wheel notches of 120, so two volume-down commands are expected.
         QWheelEvent e(QPointF(mid), QPointF(video->mapToGlobal(mid)), QPoint(), QPoint(0, -240), Qt::NoButton,
                       Qt::NoModifier, Qt::NoScrollPhase, false);
         QApplication::sendEvent(&window, &e);
       },
       {cmdVolumeDown, cmdVolumeDown}},
  };
  for (const auto& c : cases) {
    prefs.SetString(c.key, c.value);
    commands.clear();
    c.act();
    // Closes any menu the right button opened before the next case.
    window.Menu()->hide();
    EXPECT_EQ(commands, c.expected) << c.key << "=" << c.value;
  }
  EXPECT_EQ(menus.size(), 1u) << "Mouse.Right 1 opens the menu on the release";
  EXPECT_EQ(window.DragMode(), TDragMode::None);
}
