// Scaling and drawing of the decoder's pictures into the window's BGRx buffer.
#include "filters/picture_draw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>

using namespace zv;

namespace {
// A YUV 4:2:0 picture with padded rows, each plane filled by a function of its sample position.
struct TTestPicture {
  // Width and height in luma samples; the chroma planes hold (w + 1) / 2 by (h + 1) / 2 samples,
  // so odd sizes round the chroma up.
  int w, h;
  std::vector<uint8_t> y, u, v;
  // Row strides in bytes, kept wider than the rows: for w = 64 the luma stride is 77 and the
  // chroma stride 32 + 7 = 39, so a drawer that took the width for the stride would read shifted
  // rows.
  ptrdiff_t ys, cs;
  template <class FY, class FU, class FV>
  TTestPicture(int w, int h, FY fy, FU fu, FV fv) : w(w), h(h), ys(w + 13), cs((w + 1) / 2 + 7) {
    const int cw = (w + 1) / 2, ch = (h + 1) / 2;
    // Every byte starts as 0xEE and only the samples inside each row are overwritten, so the
    // padding past each row keeps a value the picture's functions did not give.
    y.assign(static_cast<size_t>(ys * h), 0xEE);
    u.assign(static_cast<size_t>(cs * ch), 0xEE);
    v.assign(static_cast<size_t>(cs * ch), 0xEE);
    for (int r = 0; r < h; ++r)
      for (int c = 0; c < w; ++c)
        y[static_cast<size_t>(r * ys + c)] = static_cast<uint8_t>(fy(c, r));
    for (int r = 0; r < ch; ++r)
      for (int c = 0; c < cw; ++c) {
        u[static_cast<size_t>(r * cs + c)] = static_cast<uint8_t>(fu(c, r));
        v[static_cast<size_t>(r * cs + c)] = static_cast<uint8_t>(fv(c, r));
      }
  }
  // The source points into this picture's vectors, so it is valid only while the picture lives and
  // its vectors are not resized; the defaults are BT.601 at video range.
  TPictureSource I420(TColourMatrix m = TColourMatrix::Bt601, bool full = false) const {
    TPictureSource s;
    s.format = TPixelFormat::I420;
    s.plane = {y.data(), u.data(), v.data()};
    s.stride = {ys, cs, cs};
    s.width = w;
    s.height = h;
    s.matrix = m;
    s.fullRange = full;
    return s;
  }
};

// A sample function that ignores the position and gives the same value everywhere, for flat
// planes.
auto Flat(int value) {
  return [value](int, int) { return value; };
}

// The BGRx destination with a canary column past the picture's width.
struct TTarget {
  int w, h;
  ptrdiff_t stride;
  std::vector<uint8_t> px;
  // Each row is w * 4 bytes of BGRx plus 8 spare bytes, two pixels' worth; the whole buffer starts
  // as 0x5A, which the spare bytes must keep after any draw.
  TTarget(int w, int h) : w(w), h(h), stride(w * 4 + 8), px(static_cast<size_t>(stride * h), 0x5A) {}
  const uint8_t* At(int x, int y) const { return px.data() + y * stride + x * 4; }
  // Checks only the bytes from w * 4 up to the stride on each row, the ones a draw of width w must
  // never touch.
  bool CanariesIntact() const {
    for (int r = 0; r < h; ++r)
      for (int i = w * 4; i < stride; ++i)
        if (px[static_cast<size_t>(r * stride + i)] != 0x5A)
          return false;
    return true;
  }
};

// Draws and checks every pixel against a BGR colour, within `tolerance`; alpha must be 0xFF.
void ExpectEverywhere(const TTarget& t, int b, int g, int r, int tolerance) {
  // The ASSERTs return from this function at the first pixel out of tolerance, so one report names
  // one x,y rather than flooding the log.
  for (int y = 0; y < t.h; ++y)
    for (int x = 0; x < t.w; ++x) {
      const uint8_t* p = t.At(x, y);
      ASSERT_LE(std::abs(p[0] - b), tolerance) << x << "," << y;
      ASSERT_LE(std::abs(p[1] - g), tolerance) << x << "," << y;
      ASSERT_LE(std::abs(p[2] - r), tolerance) << x << "," << y;
      ASSERT_EQ(p[3], 0xFF);
    }
  EXPECT_TRUE(t.CanariesIntact());
}
} // namespace

TEST(PictureScale, TapsPlaceEachOutputAtItsCentre) {
  struct Case {
    int src, dst;
    std::vector<int> first, weight;
  } cases[] = {
      {4, 4, {0, 1, 2, 3}, {0, 0, 0, 0}},
      {4, 2, {0, 2}, {32, 32}},             // centres 0.5 and 2.5
      {2, 4, {0, 0, 0, 1}, {0, 16, 48, 0}}, // -0.25 held at the edge, 0.25, 0.75, 1.25 held
      {3, 1, {1}, {0}},
      {1, 3, {0, 0, 0}, {0, 0, 0}},
      {1920, 640, {1, 4, 7}, {0, 0, 0}}, // the first three of every third
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.src << " → " << c.dst);
    const TScaleTaps t = MakeScaleTaps(c.src, c.dst);
    ASSERT_EQ(t.first.size(), static_cast<size_t>(c.dst));
    for (size_t i = 0; i < c.first.size(); ++i) {
      EXPECT_EQ(t.first[i], c.first[i]) << i;
      EXPECT_EQ(t.weight[i], c.weight[i]) << i;
    }
  }
  // A source of zero width gives no taps at all, whatever the destination width.
  EXPECT_TRUE(MakeScaleTaps(0, 5).first.empty());
}

TEST(PictureScale, VectorRowsGiveTheBytesOfThePortableOnes) {
  // A fixed seed, so the random rows are the same on every run and a mismatch repeats.
  std::mt19937 random(7);
  std::vector<uint8_t> a(4000), b(4000);
  for (size_t i = 0; i < a.size(); ++i) {
    a[i] = static_cast<uint8_t>(random());
    b[i] = static_cast<uint8_t>(random());
  }
  // Both shrinking and growing, widths on and off multiples of 16, single samples and equal sizes,
  // so every whole block and every leftover tail is compared.
  const std::pair<int, int> sizes[] = {{1920, 1906}, {1920, 1280}, {1920, 1100}, {960, 1906}, {17, 9}, {9, 17},
                                       {16, 8},      {3840, 1000}, {1, 40},      {40, 1},     {33, 33}};
  for (auto [src, dst] : sizes) {
    SCOPED_TRACE(testing::Message() << src << " → " << dst);
    TRowScaler s(src, dst);
    // One byte more than the output, preset alike in both; it stays equal only if the fast scaler
    // writes no further than the portable one.
    std::vector<uint8_t> fast(static_cast<size_t>(dst) + 1, 0x11), slow(static_cast<size_t>(dst) + 1, 0x11);
    s.Scale(a.data(), fast.data());
    s.ScalePortable(a.data(), slow.data());
    EXPECT_EQ(fast, slow);
  }
  // Widths just under, on and over 16 and 32, and one long odd width, so lengths that leave a tail
  // are covered.
  for (int width : {1, 15, 16, 17, 31, 32, 33, 1921}) {
    SCOPED_TRACE(width);
    // Weights from 0 to 63, the whole 64ths range, including the ends.
    for (int weight : {0, 1, 32, 63}) {
      std::vector<uint8_t> fast(static_cast<size_t>(width)), slow(static_cast<size_t>(width));
      BlendRows(a.data(), b.data(), weight, fast.data(), width);
      BlendRowsPortable(a.data(), b.data(), weight, slow.data(), width);
      EXPECT_EQ(fast, slow) << weight;
    }
    // Halving pairs samples across, so the output is (width + 1) / 2 long: 17 samples give 9.
    std::vector<uint8_t> fast(static_cast<size_t>(width + 1) / 2), slow(fast.size());
    HalveRows(a.data(), b.data(), width, fast.data());
    HalveRowsPortable(a.data(), b.data(), width, slow.data());
    EXPECT_EQ(fast, slow);
    // Every table entry reached, both halves of the table told apart.
    std::vector<uint8_t> mappedFast(a.begin(), a.begin() + width), mappedSlow = mappedFast;
    // Both map the same bytes in place through the same table, the first width bytes of a, so the
    // results must match byte for byte.
    MapBytes(mappedFast.data(), mappedFast.size(), b.data());
    MapBytesPortable(mappedSlow.data(), mappedSlow.size(), b.data());
    EXPECT_EQ(mappedFast, mappedSlow);
  }
}

// Video-range white 235 and black 16 must reach 255 and 0, full range must pass grey unchanged,
// and each matrix's red must come out as pure red, in the target's BGR order.
TEST(PictureDraw, FlatColoursStayExactAtEverySize) {
  struct Case {
    int y, u, v;
    TColourMatrix m;
    bool full;
    int b, g, r;
  } cases[] = {
      {235, 128, 128, TColourMatrix::Bt601, false, 255, 255, 255},
      {16, 128, 128, TColourMatrix::Bt709, false, 0, 0, 0},
      {255, 128, 128, TColourMatrix::Bt601, true, 255, 255, 255},
      {126, 128, 128, TColourMatrix::Bt601, true, 126, 126, 126},
      {63, 102, 240, TColourMatrix::Bt709, false, 0, 0, 255},
      {81, 90, 240, TColourMatrix::Bt601, false, 0, 0, 255},
  };
  // Target sizes that keep, shrink, grow and squash the 64x48 picture, down to a single pixel, so
  // no scaling path may tint a flat colour.
  const std::pair<int, int> sizes[] = {{64, 48}, {37, 23}, {200, 150}, {1, 1}, {64, 7}};
  TPictureDrawer drawer;
  for (const Case& c : cases) {
    const TTestPicture pic(64, 48, Flat(c.y), Flat(c.u), Flat(c.v));
    for (auto [w, h] : sizes) {
      SCOPED_TRACE(testing::Message() << c.y << "/" << c.u << "/" << c.v << " at " << w << "x" << h);
      TTarget t(w, h);
      ASSERT_TRUE(drawer.Draw(pic.I420(c.m, c.full), nullptr, t.px.data(), t.stride, w, h));
      ExpectEverywhere(t, c.b, c.g, c.r, 3);
    }
  }
}

TEST(PictureDraw, EveryLayoutOfThePictureDrawsTheSame) {
  // Chroma that changes across only, so that 4:2:2 and 4:2:0 hold the same picture.
  const TTestPicture pic(
      48, 32, [](int x, int y) { return 16 + (x * 5 + y * 3) % 200; }, [](int x, int) { return 60 + x * 5; },
      [](int x, int) { return 200 - x * 4; });
  // The 48x32 picture's chroma is 24x16, so NV12's interleaved plane is 48 bytes a row and YUY2 is
  // 96 bytes a row, two per pixel.
  const int cw = 24, ch = 16;
  std::vector<uint8_t> yv12v(pic.v), nv12(static_cast<size_t>(cw * 2 * ch)), yuy2(static_cast<size_t>(48 * 2 * 32));
  for (int r = 0; r < ch; ++r)
    for (int c = 0; c < cw; ++c) {
      nv12[static_cast<size_t>(r * cw * 2 + c * 2)] = pic.u[static_cast<size_t>(r * pic.cs + c)];
      nv12[static_cast<size_t>(r * cw * 2 + c * 2 + 1)] = pic.v[static_cast<size_t>(r * pic.cs + c)];
    }
  for (int r = 0; r < 32; ++r)
    for (int c = 0; c < 48; ++c) {
      uint8_t* p = yuy2.data() + r * 96 + c * 2;
      p[0] = pic.y[static_cast<size_t>(r * pic.ys + c)];
      // Even columns carry U and odd ones V from chroma row r / 2, so both luma rows of a pair get
      // the same chroma: a 4:2:2 copy of the 4:2:0 picture.
      p[1] = (c % 2 ? pic.v : pic.u)[static_cast<size_t>((r / 2) * pic.cs + c / 2)];
    }
  TPictureSource i420 = pic.I420(), yv12 = i420, nv = i420, packed = i420;
  yv12.format = TPixelFormat::YV12;
  // YV12 is I420 with the chroma planes in the other order, V before U.
  yv12.plane = {pic.y.data(), pic.v.data(), pic.u.data()};
  nv.format = TPixelFormat::NV12;
  nv.plane = {pic.y.data(), nv12.data(), nullptr};
  nv.stride = {pic.ys, cw * 2, 0};
  packed.format = TPixelFormat::YUY2;
  packed.plane = {yuy2.data(), nullptr, nullptr};
  packed.stride = {96, 0, 0};
  TPictureDrawer drawer;
  // The picture's own size, a shrink and a grow, each compared against the I420 draw.
  for (auto [w, h] : {std::pair{48, 32}, std::pair{30, 20}, std::pair{100, 70}}) {
    SCOPED_TRACE(testing::Message() << w << "x" << h);
    TTarget want(w, h);
    ASSERT_TRUE(drawer.Draw(i420, nullptr, want.px.data(), want.stride, w, h));
    for (const TPictureSource* s : {&yv12, &nv, &packed}) {
      TTarget got(w, h);
      ASSERT_TRUE(drawer.Draw(*s, nullptr, got.px.data(), got.stride, w, h));
      // YUY2's chroma is sampled down from 4:2:2 as it is drawn: the same to a step of rounding.
      const int tolerance = s == &packed ? 2 : 0;
      for (size_t i = 0; i < want.px.size(); ++i)
        ASSERT_LE(std::abs(want.px[i] - got.px[i]), tolerance) << static_cast<int>(s->format) << " byte " << i;
    }
  }
}

TEST(PictureDraw, LevelsAndFlipAreAppliedAtTheShownSize) {
  // Dark top half, bright bottom half; grey chroma.
  const TTestPicture pic(
      64, 48, [](int, int y) { return y < 24 ? 40 : 200; }, Flat(128), Flat(128));
  TPictureDrawer drawer;
  TPictureLevels flip;
  flip.flip = true;
  TPictureLevels black;
  black.tables = BuildLevelTables(-100, 0, 0); // every luma to 0
  TPictureLevels both = black;
  both.flip = true;
  for (auto [w, h] : {std::pair{64, 48}, std::pair{32, 24}, std::pair{90, 60}}) {
    SCOPED_TRACE(testing::Message() << w << "x" << h);
    TTarget plain(w, h), flipped(w, h), dark(w, h), darkFlipped(w, h);
    ASSERT_TRUE(drawer.Draw(pic.I420(), nullptr, plain.px.data(), plain.stride, w, h));
    ASSERT_TRUE(drawer.Draw(pic.I420(), &flip, flipped.px.data(), flipped.stride, w, h));
    ASSERT_TRUE(drawer.Draw(pic.I420(), &black, dark.px.data(), dark.stride, w, h));
    ASSERT_TRUE(drawer.Draw(pic.I420(), &both, darkFlipped.px.data(), darkFlipped.stride, w, h));
    // The top must be darker than the bottom, or the flip comparison below could pass on a picture
    // that is the same both ways up.
    EXPECT_LT(plain.At(0, 0)[1], plain.At(0, h - 1)[1]);
    // A flipped draw must give the plain draw's rows in reverse order, byte for byte: row y of one
    // is row h - 1 - y of the other.
    for (int y = 0; y < h; ++y)
      ASSERT_EQ(0, std::memcmp(plain.At(0, y), flipped.At(0, h - 1 - y), static_cast<size_t>(w) * 4)) << y;
    ExpectEverywhere(dark, 0, 0, 0, 0);
    ExpectEverywhere(darkFlipped, 0, 0, 0, 0);
  }
  // At the picture's own size the tables give what the processor would have made of the picture.
  TLevelTables t = BuildLevelTables(30, 40, -60);
  // The picture is copied and its planes mapped through the tables by hand, to compare with the
  // drawer applying the same tables itself.
  TTestPicture mapped = pic;
  for (auto& b : mapped.y)
    b = t.luma[b];
  for (auto* plane : {&mapped.u, &mapped.v})
    for (auto& b : *plane)
      b = t.chroma[b];
  TPictureLevels levels;
  levels.tables = t;
  TTarget want(64, 48), got(64, 48);
  ASSERT_TRUE(drawer.Draw(mapped.I420(), nullptr, want.px.data(), want.stride, 64, 48));
  ASSERT_TRUE(drawer.Draw(pic.I420(), &levels, got.px.data(), got.stride, 64, 48));
  // Exact equality: at the picture's own size nothing is scaled, so the tables must land on the
  // same bytes as the mapped picture.
  EXPECT_EQ(want.px, got.px);
}

TEST(PictureDraw, ShrinkingFarAveragesInsteadOfSkipping) {
  // One-pixel checks of black and white: a filter that skipped samples would show stripes.
  const TTestPicture pic(
      1920, 1080, [](int x, int y) { return (x + y) % 2 ? 255 : 0; }, Flat(128), Flat(128));
  TPictureDrawer drawer;
  for (auto [w, h] : {std::pair{356, 200}, std::pair{640, 360}, std::pair{960, 540}}) {
    SCOPED_TRACE(testing::Message() << w << "x" << h);
    TTarget t(w, h);
    ASSERT_TRUE(drawer.Draw(pic.I420(TColourMatrix::Bt601, true), nullptr, t.px.data(), t.stride, w, h));
    ExpectEverywhere(t, 128, 128, 128, 3);
  }
  // A ramp keeps its direction and ends where it should.
  const TTestPicture ramp(
      1000, 8, [](int x, int) { return x / 4; }, Flat(128), Flat(128));
  TTarget t(300, 4);
  ASSERT_TRUE(drawer.Draw(ramp.I420(TColourMatrix::Bt601, true), nullptr, t.px.data(), t.stride, 300, 4));
  for (int x = 1; x < 300; ++x)
    ASSERT_LE(t.At(x - 1, 2)[1], t.At(x, 2)[1]) << x;
  EXPECT_LE(t.At(0, 2)[1], 2);
  EXPECT_GE(t.At(299, 2)[1], 246);
}

TEST(PictureDraw, BgrxPicturesAndRefusals) {
  std::vector<uint8_t> bgrx(16 * 8 * 4);
  for (size_t i = 0; i < bgrx.size(); i += 4) {
    bgrx[i] = 10;
    bgrx[i + 1] = 20;
    bgrx[i + 2] = 30;
    bgrx[i + 3] = 0; // the unused byte as decoders leave it
  }
  TPictureSource s;
  s.format = TPixelFormat::BGRx;
  s.plane = {bgrx.data(), nullptr, nullptr};
  // 16 pixels of 4 bytes, so the rows are packed with no padding.
  s.stride = {64, 0, 0};
  s.width = 16;
  s.height = 8;
  TPictureDrawer drawer;
  for (auto [w, h] : {std::pair{16, 8}, std::pair{40, 30}, std::pair{5, 3}}) {
    TTarget t(w, h);
    ASSERT_TRUE(drawer.Draw(s, nullptr, t.px.data(), t.stride, w, h));
    ExpectEverywhere(t, 10, 20, 30, 1); // libyuv's bilinear rounds down a step
  }
  const TTestPicture pic(8, 8, Flat(100), Flat(128), Flat(128));
  // Each refusal changes one thing: a missing third plane, a zero width, a destination stride of
  // 16 below a row of 8 * 4 = 32 bytes, a zero target width, and no target.
  TPictureSource noPlane = pic.I420(), tiny = pic.I420();
  noPlane.plane[2] = nullptr;
  tiny.width = 0;
  TTarget t(8, 8);
  EXPECT_FALSE(drawer.Draw(noPlane, nullptr, t.px.data(), t.stride, 8, 8));
  EXPECT_FALSE(drawer.Draw(tiny, nullptr, t.px.data(), t.stride, 8, 8));
  EXPECT_FALSE(drawer.Draw(pic.I420(), nullptr, t.px.data(), 16, 8, 8)); // stride shorter than a row
  EXPECT_FALSE(drawer.Draw(pic.I420(), nullptr, t.px.data(), t.stride, 0, 8));
  EXPECT_FALSE(drawer.Draw(pic.I420(), nullptr, nullptr, t.stride, 8, 8));
  // The refused draws must leave every byte of the target at its starting 0x5A.
  EXPECT_TRUE(std::all_of(t.px.begin(), t.px.end(), [](uint8_t b) { return b == 0x5A; }));
}

TEST(PictureDraw, APartIsTheSameAsThatPartOfTheWhole) {
  const TTestPicture pic(
      64, 48, [](int x, int y) { return 16 + (x * 3 + y * 5) % 220; }, [](int x, int y) { return 40 + x * 4 + y; },
      [](int x, int y) { return 220 - x * 3 - y; });
  TPictureDrawer drawer;
  TTarget whole(64, 48);
  ASSERT_TRUE(drawer.Draw(pic.I420(), nullptr, whole.px.data(), whole.stride, 64, 48));
  struct Case {
    int x, y, w, h;     // asked for
    int ax, ay, aw, ah; // what the part is
  } cases[] = {
      {10, 6, 20, 12, 10, 6, 20, 12},  {11, 7, 20, 12, 10, 6, 21, 13}, // starts on an even sample
      {50, 40, 30, 30, 50, 40, 14, 8},                                 // cut at the picture's edge
      {-4, -4, 8, 8, 0, 0, 4, 4},      {70, 10, 5, 5, 0, 0, 64, 48},   // outside: the whole picture
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h);
    const TPictureSource part = CropPicture(pic.I420(), c.x, c.y, c.w, c.h);
    ASSERT_EQ(part.width, c.aw);
    ASSERT_EQ(part.height, c.ah);
    TTarget t(c.aw, c.ah);
    ASSERT_TRUE(drawer.Draw(part, nullptr, t.px.data(), t.stride, c.aw, c.ah));
    // Each row of the part, drawn at its own size, must equal the matching row of the whole,
    // starting at the part's offset.
    for (int y = 0; y < c.ah; ++y)
      ASSERT_EQ(0, std::memcmp(t.At(0, y), whole.At(c.ax, c.ay + y), static_cast<size_t>(c.aw) * 4)) << y;
  }
}
