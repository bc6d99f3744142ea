/*
 * Tests skin images built on a container decoded from BMP bytes. The images are regions, packs of
 * images, cell grids, stretched, tiled and centre-split drawing, colour-keyed transparency with
 * window shape masks, and glyphs cut from a marker row. Numbered sheets store each pixel's own
 * coordinates, so SourceX and SourceY on a drawn canvas show which source pixel landed where.
 * DrawImage and Draw paint an image into a target rectangle of a TBitmap32. Pixels outside the
 * image leave the canvas as it was, which the green fill shows.
 */
#include "skin/alpha_image.h"

#include "skin_test_util.h"

#include <gtest/gtest.h>

using namespace zv;
using zvtest::kBlack;
using zvtest::kRed;
using zvtest::kWhite;
using zvtest::SourceX;
using zvtest::SourceY;

namespace {

// An opaque green canvas background, so untouched pixels can be told apart from drawn ones.
constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kMagentaColour = 0x00FF00FF; // #FF00FF as a skin colour (0x00BBGGRR)
// The same magenta as an opaque canvas pixel, used to compare drawn output.
constexpr uint32_t kMagenta = 0xFFFF00FFu;

// A container whose every pixel tells where it came from.
TAlphaImageContainer Numbered(int w, int h) {
  // EXPECT rather than ASSERT, so a failed load is reported against the calling test while the
  // helper still returns.
  TAlphaImageContainer c;
  EXPECT_TRUE(c.LoadFromBytes(WriteBmp(zvtest::Coordinates(w, h))));
  return c;
}

} // namespace

TEST(AlphaImage, ContainersLoadBitmapsOnlyAndKeepTheirRedPixelOtherwise) {
  struct Case {
    std::string bytes;
    const char* format;
    bool loads;
    int width;
  };
  // A PNG signature is recognised by name and reported as loaded, yet the container keeps its one
  // red placeholder pixel.
  const Case cases[] = {
      {WriteBmp(TBitmap32(3, 2, kWhite)), "BMP", true, 3},
      {std::string("\x89PNG\r\n\x1a\n", 8), "PNG", true, 1}, // named, not decoded
      {"RGBA....", "RGBA", false, 1},
      {"BM-not-a-bitmap", "BMP", false, 1},
      {"", "", false, 1},
  };
  for (const Case& c : cases) {
    TAlphaImageContainer image;
    EXPECT_EQ(TAlphaImageContainer::FormatName(c.bytes), c.format);
    EXPECT_EQ(image.LoadFromBytes(c.bytes), c.loads) << c.format;
    EXPECT_EQ(image.Width(), c.width) << c.format;
    if (c.width == 1) {
      EXPECT_EQ(image.PixelAt(0, 0), kRed) << "a new container holds one red pixel";
    }
  }
  // A header that asks for more than the cap is refused before anything is decoded.
  std::string huge = WriteBmp(TBitmap32(1, 1));
  const int32_t side = 16384;
  // Offsets 18 and 22 hold the width and height in a BMP info header. Writing 16384 into both asks
  // for a 16384 by 16384 image.
  huge.replace(18, 4, reinterpret_cast<const char*>(&side), 4);
  huge.replace(22, 4, reinterpret_cast<const char*>(&side), 4);
  EXPECT_FALSE(TAlphaImageContainer().LoadFromBytes(huge));
}

TEST(AlphaImage, RegionsAreClippedToTheirImageAndPacksNeverGiveNothing) {
  const TAlphaImageContainer sheet = Numbered(20, 10);
  // A region reaching past the sheet: inside it reads the sheet, outside it is transparent.
  TAlphaImageRegion region(&sheet, TRect{15, 5, 25, 12});
  EXPECT_EQ(region.Width(), 10);
  EXPECT_EQ(region.PixelAt(0, 0), sheet.PixelAt(15, 5));
  EXPECT_EQ(region.PixelAt(6, 0), 0u) << "past the sheet's right edge";
  EXPECT_EQ(region.PixelAt(0, 6), 0u) << "past its bottom edge";
  TBitmap32 canvas(10, 7, kGreen);
  DrawImage(region, canvas, TRect{0, 0, 10, 7});
  // Canvas column 4 is region column 4, which is sheet column 19, the last inside.
  EXPECT_EQ(SourceX(canvas.Pixel(4, 0)), 19);
  EXPECT_EQ(canvas.Pixel(5, 0), kGreen) << "the outside leaves the canvas as it was";
  EXPECT_EQ(canvas.Pixel(0, 5), kGreen);

  TImagePack pack(&sheet);
  ASSERT_EQ(pack.Count(), 1);
  EXPECT_EQ(pack.Image(0).Width(), 20) << "a new pack holds the whole source";
  // Any index outside 0 to Count minus 1 gives a zero-width error image, drawn as a black box with
  // a red outline and diagonals.
  for (int outside : {-1, 1, 1 << 30}) {
    const TAlphaImage& error = pack.Image(outside);
    EXPECT_EQ(error.Width(), 0);
    TBitmap32 box(8, 8, kWhite);
    DrawImage(error, box, TRect{0, 0, 8, 8});
    EXPECT_EQ(box.Pixel(3, 1), kBlack) << "black inside";
    EXPECT_EQ(box.Pixel(0, 3), kRed) << "a red outline";
    EXPECT_EQ(box.Pixel(2, 2), kRed) << "and red diagonals";
    EXPECT_EQ(box.Pixel(2, 5), kRed);
  }
}

TEST(AlphaImage, AreaCellsGoRowByRowOnePixelApartWithinTheirLimits) {
  // Cells of 20 by 10 step by size plus one. Cell 1 starts at x 21, and cell 4 opens the second
  // row at y 11.
  const std::vector<TRect> cells = AreaCells(TPoint{0, 0}, TPoint{20, 10}, 4, 2);
  ASSERT_EQ(cells.size(), 8u);
  EXPECT_EQ(cells[1], (TRect{21, 0, 41, 10}));
  EXPECT_EQ(cells[4], (TRect{0, 11, 20, 21}));
  // A non-positive size becomes 10 by 10, and a non-positive count becomes one cell.
  EXPECT_EQ(AreaCells(TPoint{3, 4}, TPoint{0, -5}, 0, -2), (std::vector<TRect>{TRect{3, 4, 13, 14}}))
      << "non-positive sizes and counts take the defaults";
  // Asking for a million cells is capped at kMaxAreaCells.
  EXPECT_EQ(AreaCells(TPoint{0, 0}, TPoint{1, 1}, 1000, 1000).size(), static_cast<size_t>(kMaxAreaCells));
}

TEST(AlphaImage, StretchedTiledAndSplitImagesPlaceTheirPixels) {
  const TAlphaImageContainer sheet = Numbered(30, 20);
  // Split at the default centre (15, 10) into 100 x 20: columns 0-14 and 16-29 keep their size,
  // column 15 stretches over the 71 pixels between them.
  TCenterSplitImage split(&sheet, TPoint{15, 10});
  TBitmap32 wide(100, 20);
  DrawImage(split, wide, TRect{0, 0, 100, 20});
  EXPECT_EQ(SourceX(wide.Pixel(14, 3)), 14);
  for (int x : {15, 50, 85})
    EXPECT_EQ(SourceX(wide.Pixel(x, 3)), 15) << x;
  EXPECT_EQ(SourceX(wide.Pixel(86, 3)), 16);
  EXPECT_EQ(SourceX(wide.Pixel(99, 3)), 29);
  EXPECT_EQ(SourceY(wide.Pixel(0, 19)), 19) << "the height is unchanged";
  // A centre outside the image is held inside it.
  TCenterSplitImage clamped(&sheet, TPoint{500, -3});
  TBitmap32 any(40, 25);
  DrawImage(clamped, any, TRect{0, 0, 40, 25});
  EXPECT_EQ(SourceX(any.Pixel(0, 0)), 0);
  EXPECT_EQ(SourceX(any.Pixel(39, 24)), 29);

  const TAlphaImageContainer tile = Numbered(4, 3);
  TTiledImage tiled(&tile);
  TBitmap32 floor(12, 8, kGreen);
  // The 4 by 3 tile starts at x 1, 5 and 9. The last tile runs past the right edge at 10 to column
  // 11, giving source x 2. Rows start at y 1 and 4, and a row at 7 is not started because 7 is
  // past the bottom at 5.
  tiled.Draw(TRect{1, 1, 10, 5}, floor, tiled.WholeRect());
  EXPECT_EQ(SourceX(floor.Pixel(5, 1)), 0) << "the second tile starts one tile width on";
  EXPECT_EQ(SourceX(floor.Pixel(11, 1)), 2) << "the last tile is not cut at the right edge";
  EXPECT_EQ(SourceY(floor.Pixel(1, 4)), 0) << "a second row, one tile height lower";
  EXPECT_EQ(SourceY(floor.Pixel(1, 6)), 2) << "nor at the bottom edge";
  EXPECT_EQ(floor.Pixel(1, 7), kGreen) << "no row starts past the bottom";
  EXPECT_EQ(floor.Pixel(0, 0), kGreen);

  TStretchedImage stretched(&tile);
  TBitmap32 big(8, 6);
  // Stretching 4 by 3 onto 8 by 6 maps the last canvas pixel to the last source pixel (3, 2).
  DrawImage(stretched, big, TRect{0, 0, 8, 6});
  EXPECT_EQ(SourceX(big.Pixel(7, 5)), 3);
  EXPECT_EQ(SourceY(big.Pixel(7, 5)), 2);
}

TEST(AlphaImage, KeyedImagesAreTransparentUnderTheLimitAndShapeWindows) {
  // A two-pixel magenta frame around a 6 by 6 white square.
  TBitmap32 b(10, 10, kMagenta);
  b.FillRect(TRect{2, 2, 8, 8}, kWhite);
  TAlphaImageContainer sheet;
  ASSERT_TRUE(sheet.LoadFromBytes(WriteBmp(b)));
  TAlphedImage keyed(&sheet, kMagentaColour);
  EXPECT_TRUE(keyed.IsShaped());
  struct Case {
    int w, h;
    bool transparent;
  };
  // Drawn at 100 by 99, the magenta frame is transparent. At 100 by 100, it is painted as magenta.
  for (Case c : {Case{100, 99, true}, Case{100, 100, false}}) {
    TBitmap32 canvas(c.w, c.h, kGreen);
    DrawImage(keyed, canvas, TRect{0, 0, c.w, c.h});
    EXPECT_EQ(canvas.Pixel(0, 0), c.transparent ? kGreen : kMagenta) << c.w * c.h;
    EXPECT_EQ(canvas.Pixel(50, 50), kWhite);
  }
  // The window keeps the white square; the magenta frame is cut away.
  const std::optional<TShapeMask> shape = keyed.CreateRegion(TRect{0, 0, 10, 10});
  ASSERT_TRUE(shape);
  EXPECT_FALSE(shape->Kept(0, 0));
  EXPECT_TRUE(shape->Kept(5, 5));
  // 100 pixels less the 36 white ones leaves 64 magenta pixels cut.
  EXPECT_EQ(shape->CutCount(), 100u - 36u);
  TAlphedImage noKey(&sheet, 0x00123456);
  // A key colour absent from the sheet gives no shape, and so does an image with no key at all.
  EXPECT_FALSE(noKey.CreateRegion(TRect{0, 0, 10, 10})) << "nothing of the key colour: no shape";
  EXPECT_FALSE(TStretchedImage(&sheet).CreateRegion(TRect{0, 0, 10, 10}));

  // Split around its centre, the keyed frame keeps its width at the corners and stretches along
  // the edges.
  TCenterSplitImage frame(&keyed, TPoint{5, 5});
  // The 2-pixel frame keeps its width at the corners: (39, 19) is cut, while (37, 17) is inside
  // the stretched white area.
  const std::optional<TShapeMask> stretched = frame.CreateRegion(TRect{0, 0, 40, 20});
  ASSERT_TRUE(stretched);
  EXPECT_FALSE(stretched->Kept(1, 1));
  EXPECT_FALSE(stretched->Kept(20, 0)) << "the top edge, stretched";
  EXPECT_TRUE(stretched->Kept(20, 10));
  EXPECT_FALSE(stretched->Kept(39, 19));
  EXPECT_TRUE(stretched->Kept(37, 17));
}

TEST(AlphaImage, GlyphsAreCutAtTheMarkerRow) {
  TBitmap32 b(50, 8, kWhite);
  for (int x = 0; x < 50; ++x)
    b.SetPixel(x, 7, kBlack);
  // The non-black marker pixels at columns 9 and 19 of the bottom row end one glyph each. The next
  // glyph starts one column after its marker, and the last glyph runs to the sheet width 50.
  b.SetPixel(9, 7, kRed);
  b.SetPixel(19, 7, kGreen);
  TAlphaImageContainer font;
  ASSERT_TRUE(font.LoadFromBytes(WriteBmp(b)));
  EXPECT_EQ(CutGlyphs(font), (std::vector<TRect>{{0, 0, 9, 6}, {10, 0, 19, 6}, {20, 0, 50, 6}}));
  TAlphaImageContainer flat;
  ASSERT_TRUE(flat.LoadFromBytes(WriteBmp(TBitmap32(30, 2, kWhite))));
  // Sheets under three rows high yield no glyphs at all.
  EXPECT_TRUE(CutGlyphs(flat).empty()) << "under three rows there are no glyphs";
}
