/*
 * Draws skin images onto a 32-bit canvas: a container decoded from bytes, an error picture, and
 * effects that wrap another image to crop, stretch, tile, split it around a centre point or key
 * out a colour. Each image draws through Draw(dest, canvas, source), and most effects pass a
 * changed rectangle on to their inner image, so a chain of effects ends in Paint reading a
 * container's PixelAt. RegionOf builds a TShapeMask of the destination pixels that are kept, and
 * an image without a shape gives none. TImagePack holds regions of one source and returns its
 * error image for any index out of range.
 */
#include "skin/alpha_image.h"

#include "core/colour.h"
#include "core/session_log.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace zv {

namespace {

constexpr uint32_t kRgbMask = 0x00FFFFFFu;
constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kRed = 0xFFFF0000u;

TRect Intersect(TRect a, TRect b) {
  return TRect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
               std::min(a.bottom, b.bottom)};
}

// Paints `source` (in the coordinates `pixel` reads) stretched onto `dest`, nearest neighbour;
// transparent pixels (alpha 0) leave the canvas as it was. Only the part of `dest` on the canvas
// is visited.
template <class F>
void Paint(TBitmap32& canvas, TRect dest, TRect source, F pixel) {
  if (dest.Width() <= 0 || dest.Height() <= 0 || source.Width() <= 0 || source.Height() <= 0)
    return;
  // In the canvas's pixels.
  const int s = canvas.Scale();
  // Dest arrives in logical units and is multiplied by the canvas scale: at scale 2, dest
  // 0,0,10,10 covers pixels 0 to 19, so each pixel of a 10-wide source covers 2 by 2 canvas
  // pixels.
  dest = TRect{dest.left * s, dest.top * s, dest.right * s, dest.bottom * s};
  const TRect visible = Intersect(dest, TRect{0, 0, canvas.PixelWidth(), canvas.PixelHeight()});
  for (int y = visible.top; y < visible.bottom; ++y) {
    // Integer proportion in 64 bits, so the product cannot overflow; with dest height 20 and
    // source height 10, row 7 from the top reads source row 7*10/20 = 3.
    const int sy = source.top + static_cast<int>(int64_t{y - dest.top} * source.Height() / dest.Height());
    uint32_t* row = canvas.Row(y);
    for (int x = visible.left; x < visible.right; ++x) {
      const int sx = source.left + static_cast<int>(int64_t{x - dest.left} * source.Width() / dest.Width());
      const uint32_t p = pixel(sx, sy);
      // Any alpha above 0 is written fully opaque; there is no blending.
      if (p >> 24)
        row[x] = p | 0xFF000000u;
    }
  }
}

// Bresenham's line, clipped point by point to Width() and Height() and drawn with SetPixel; the
// guard ends the walk after 65537 points even if the end is not reached.
void Line(TBitmap32& canvas, int x0, int y0, int x1, int y1, uint32_t argb) {
  const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  const int stepX = x0 < x1 ? 1 : -1, stepY = y0 < y1 ? 1 : -1;
  int err = dx + dy;
  for (int guard = 0; guard <= 1 << 16; ++guard) {
    if (x0 >= 0 && y0 >= 0 && x0 < canvas.Width() && y0 < canvas.Height())
      canvas.SetPixel(x0, y0, argb);
    if (x0 == x1 && y0 == y1)
      return;
    const int e2 = 2 * err;
    if (e2 >= dy)
      err += dy, x0 += stepX;
    if (e2 <= dx)
      err += dx, y0 += stepY;
  }
}

// The caller checks that four bytes exist at `at`; memcpy takes them in host byte order.
uint32_t ReadLe32(std::string_view b, size_t at) {
  uint32_t v = 0;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Shapes

TShapeMask::TShapeMask(TRect r, uint8_t fill)
    : bounds(r),
      kept(static_cast<size_t>(std::max(r.Width(), 0)) * static_cast<size_t>(std::max(r.Height(), 0)), fill) {}

bool TShapeMask::Kept(int x, int y) const {
  if (x < bounds.left || y < bounds.top || x >= bounds.right || y >= bounds.bottom)
    return false;
  // Row-major index into kept; a point outside the bounds reads as cut.
  return kept[static_cast<size_t>(y - bounds.top) * static_cast<size_t>(bounds.Width()) +
              static_cast<size_t>(x - bounds.left)] != 0;
}

// A point outside the bounds is ignored.
void TShapeMask::Set(int x, int y, bool keep) {
  if (x >= bounds.left && y >= bounds.top && x < bounds.right && y < bounds.bottom)
    kept[static_cast<size_t>(y - bounds.top) * static_cast<size_t>(bounds.Width()) +
         static_cast<size_t>(x - bounds.left)] = keep ? 1 : 0;
}

// Cut pixels are those stored as 0.
size_t TShapeMask::CutCount() const { return static_cast<size_t>(std::count(kept.begin(), kept.end(), 0)); }

// An image without a shape gives none; effects that can carry a shape override this.
std::optional<TShapeMask> TAlphaImage::RegionOf(TRect, TRect) const { return std::nullopt; }

void DrawImage(const TAlphaImage& image, TBitmap32& canvas, TRect dest) { image.Draw(dest, canvas, image.WholeRect()); }

// ---------------------------------------------------------------------------------------------
// Containers and the error image

TAlphaImageContainer::TAlphaImageContainer() : bitmap_(1, 1, kRed) {}

// Only the leading magic bytes decide; for input shorter than a magic, substr yields a shorter
// string that compares unequal, so empty input has no format.
std::string TAlphaImageContainer::FormatName(std::string_view bytes) {
  if (bytes.substr(0, 4) == "RGBA")
    return "RGBA";
  if (bytes.size() >= 4 && static_cast<unsigned char>(bytes[0]) == 0x89 && bytes.substr(1, 3) == "PNG")
    return "PNG";
  if (bytes.substr(0, 2) == "BM")
    return "BMP";
  return {};
}

bool TAlphaImageContainer::LoadFromBytes(std::string_view bytes) {
  TLogScope scope("TAlphaImageContainer.LoadFromStream");
  const std::string format = FormatName(bytes);
  Log("TAlphaImageContainer.LoadFromStream:Format=" + format);
  if (format == "PNG")
    return true; // not decoded: the red pixel stays
  // The picture's size before it is decoded: a header that asks for more than the cap is refused.
  if (format == "BMP" && bytes.size() >= 26) {
    // Width at offset 18 and height at offset 22 of the BMP header, both signed, with the height
    // taken by size since negative means top-down rows; the 64-bit product keeps 50000 by 50000
    // from overflowing before the compare.
    const int64_t w = static_cast<int32_t>(ReadLe32(bytes, 18));
    const int64_t h = std::abs(static_cast<int64_t>(static_cast<int32_t>(ReadLe32(bytes, 22))));
    if (w * h > kMaxPixels)
      return false;
  }
  std::optional<TBitmap32> b = ReadBmp(bytes);
  // A failed or empty decode keeps the previous bitmap, which is the 1 by 1 red pixel for a fresh
  // container.
  if (!b || b->Empty())
    return false;
  bitmap_ = std::move(*b);
  return true;
}

uint32_t TAlphaImageContainer::PixelAt(int x, int y) const {
  // Outside the bitmap reads as 0, so Paint leaves the canvas as it was there.
  return x < 0 || y < 0 || x >= bitmap_.Width() || y >= bitmap_.Height() ? 0 : bitmap_.Row(y)[x];
}

void TAlphaImageContainer::Draw(TRect dest, TBitmap32& canvas, TRect source) const {
  Paint(canvas, dest, source, [this](int x, int y) { return PixelAt(x, y); });
}

void TErrorAlphaImage::Draw(TRect d, TBitmap32& canvas, TRect) const {
  if (d.Width() <= 0 || d.Height() <= 0)
    return;
  // The source is ignored, and dest is used in the canvas's coordinates unscaled: a black fill, a
  // red frame along the inside edge and both diagonals.
  canvas.FillRect(d, kBlack);
  Line(canvas, d.left, d.top, d.right - 1, d.top, kRed);
  Line(canvas, d.left, d.bottom - 1, d.right - 1, d.bottom - 1, kRed);
  Line(canvas, d.left, d.top, d.left, d.bottom - 1, kRed);
  Line(canvas, d.right - 1, d.top, d.right - 1, d.bottom - 1, kRed);
  Line(canvas, d.left, d.top, d.right - 1, d.bottom - 1, kRed);
  Line(canvas, d.left, d.bottom - 1, d.right - 1, d.top, kRed);
}

// ---------------------------------------------------------------------------------------------
// Effects

TAlphaImageEffect::TAlphaImageEffect(const TAlphaImage* inner, std::unique_ptr<TAlphaImage> owned)
    : inner_(owned ? owned.get() : inner), owned_(std::move(owned)), width_(inner_->Width()),
      height_(inner_->Height()) {}

// The region's own size is the rectangle's, with a negative size clamped to 0, replacing the inner
// image's size set by the base constructor.
TAlphaImageRegion::TAlphaImageRegion(const TAlphaImage* inner, TRect rect) : TAlphaImageEffect(inner), rect_(rect) {
  width_ = std::max(rect.Width(), 0);
  height_ = std::max(rect.Height(), 0);
}

uint32_t TAlphaImageRegion::PixelAt(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_)
    return 0;
  return inner_->PixelAt(rect_.left + x, rect_.top + y);
}

void TAlphaImageRegion::Draw(TRect dest, TBitmap32& canvas, TRect source) const {
  // Within the rectangle the inner image draws itself; a source reaching past it reads the
  // outside as transparent.
  if (source.left >= 0 && source.top >= 0 && source.right <= width_ && source.bottom <= height_)
    inner_->Draw(dest, canvas, source.Moved(rect_.left, rect_.top));
  else
    Paint(canvas, dest, source, [this](int x, int y) { return PixelAt(x, y); });
}

std::optional<TShapeMask> TAlphaImageRegion::RegionOf(TRect dest, TRect source) const {
  // The source is shifted by the region's corner so the inner image sees its own coordinates: a
  // region at 16,0 turns source 0,0,8,8 into 16,0,24,8.
  return inner_->RegionOf(dest, source.Moved(rect_.left, rect_.top));
}

void TStretchedImage::Draw(TRect dest, TBitmap32& canvas, TRect) const {
  // The source is ignored; the whole inner image is stretched over dest.
  inner_->Draw(dest, canvas, inner_->WholeRect());
}

void TTiledImage::Draw(TRect dest, TBitmap32& canvas, TRect) const {
  const int w = inner_->Width(), h = inner_->Height();
  if (w <= 0 || h <= 0)
    return;
  // Tiles wholly above or left of the canvas are skipped, and none is started past its edges.
  const int64_t skipRows = dest.top < 0 ? (-int64_t{dest.top}) / h : 0;
  const int64_t skipColumns = dest.left < 0 ? (-int64_t{dest.left}) / w : 0;
  for (int64_t y = dest.top + skipRows * h; y < dest.bottom && y < canvas.Height(); y += h)
    for (int64_t x = dest.left + skipColumns * w; x < dest.right && x < canvas.Width(); x += w) {
      const int ix = static_cast<int>(x), iy = static_cast<int>(y);
      inner_->Draw(TRect{ix, iy, ix + w, iy + h}, canvas, inner_->WholeRect());
    }
}

TCenterSplitImage::TCenterSplitImage(const TAlphaImage* inner, TPoint centre, std::unique_ptr<TAlphaImage> owned)
    : TAlphaImageEffect(inner, std::move(owned)) {
  // The centre pixel is clamped into the image so the pieces never run backwards; an empty image
  // clamps it to 0.
  centre_.x = std::clamp(centre.x, 0, std::max(width_ - 1, 0));
  centre_.y = std::clamp(centre.y, 0, std::max(height_ - 1, 0));
}

// Cuts source and dest into three columns and rows around the centre pixel: corners keep their
// source size, and the single centre row and column stretch over what is left. For a 10-wide
// source, c.x 3 and a 30-wide dest, source columns are 0-3, 3-4, 4-10 and dest columns 0-3, 3-24,
// 24-30. Pieces with no area on either side, such as when dest is smaller than the corners, are
// dropped.
std::vector<TSplitPiece> CenterSplitPieces(TRect s, TPoint c, TRect d) {
  const int W = s.Width(), H = s.Height();
  const int sx[4] = {s.left, s.left + c.x, s.left + c.x + 1, s.right};
  const int sy[4] = {s.top, s.top + c.y, s.top + c.y + 1, s.bottom};
  const int dx[4] = {d.left, d.left + c.x, d.right - (W - c.x - 1), d.right};
  const int dy[4] = {d.top, d.top + c.y, d.bottom - (H - c.y - 1), d.bottom};
  std::vector<TSplitPiece> pieces;
  for (int r = 0; r < 3; ++r)
    for (int col = 0; col < 3; ++col) {
      TSplitPiece p{TRect{sx[col], sy[r], sx[col + 1], sy[r + 1]}, TRect{dx[col], dy[r], dx[col + 1], dy[r + 1]}};
      if (p.source.Width() > 0 && p.source.Height() > 0 && p.dest.Width() > 0 && p.dest.Height() > 0)
        pieces.push_back(p);
    }
  return pieces;
}

void TCenterSplitImage::Draw(TRect dest, TBitmap32& canvas, TRect) const {
  for (const TSplitPiece& p : CenterSplitPieces(WholeRect(), centre_, dest))
    inner_->Draw(p.dest, canvas, p.source);
}

std::optional<TShapeMask> TCenterSplitImage::RegionOf(TRect dest, TRect) const {
  // Only a shaped inner image gives a mask, and a destination above kMaxPixels gives none rather
  // than an oversized mask.
  if (!inner_->IsShaped() || dest.Width() <= 0 || dest.Height() <= 0 ||
      int64_t{dest.Width()} * dest.Height() > TAlphaImageContainer::kMaxPixels)
    return std::nullopt;
  TShapeMask result(dest);
  bool any = false;
  for (const TSplitPiece& p : CenterSplitPieces(WholeRect(), centre_, dest)) {
    // Each piece's mask is asked for at the source piece's size, so its coordinates start at 0,
    // which is what sx and sy below count from.
    const std::optional<TShapeMask> m = inner_->RegionOf(TRect{0, 0, p.source.Width(), p.source.Height()}, p.source);
    if (!m)
      continue;
    any = true;
    // The piece's transparent pixels, stretched to the destination piece, are cut away.
    for (int y = p.dest.top; y < p.dest.bottom; ++y) {
      const int sy = static_cast<int>(int64_t{y - p.dest.top} * p.source.Height() / p.dest.Height());
      for (int x = p.dest.left; x < p.dest.right; ++x) {
        const int sx = static_cast<int>(int64_t{x - p.dest.left} * p.source.Width() / p.dest.Width());
        if (!m->Kept(sx, sy))
          result.Set(x, y, false);
      }
    }
  }
  // None when no piece had a mask.
  return any ? std::optional<TShapeMask>(std::move(result)) : std::nullopt;
}

TAlphedImage::TAlphedImage(const TAlphaImage* inner, uint32_t keyColour, std::unique_ptr<TAlphaImage> owned)
    : TAlphaImageEffect(inner, std::move(owned)), keyArgb_(ColorToArgb(keyColour) | 0xFF000000u) {}

void TAlphedImage::Draw(TRect dest, TBitmap32& canvas, TRect source) const {
  if (dest.Width() <= 0 || dest.Height() <= 0)
    return;
  // Above kKeyedPixelLimit no temporary bitmap is made; the inner image draws directly, and
  // key-coloured pixels show.
  if (int64_t{dest.Width()} * dest.Height() > kKeyedPixelLimit) {
    inner_->Draw(dest, canvas, source); // large pictures go opaque
    return;
  }
  // The temporary bitmap starts in the key colour, the same colour handed to CopyFrom, so pixels
  // the inner image leaves untouched stay in the key colour.
  TBitmap32 temp(dest.Width(), dest.Height(), keyArgb_);
  inner_->Draw(TRect{0, 0, dest.Width(), dest.Height()}, temp, source);
  canvas.CopyFrom(temp, TRect{0, 0, temp.Width(), temp.Height()}, dest.left, dest.top, keyArgb_);
}

std::optional<TShapeMask> TAlphedImage::RegionOf(TRect dest, TRect source) const {
  if (dest.Width() <= 0 || dest.Height() <= 0 ||
      int64_t{dest.Width()} * dest.Height() > TAlphaImageContainer::kMaxPixels)
    return std::nullopt;
  TBitmap32 temp(dest.Width(), dest.Height(), keyArgb_);
  inner_->Draw(TRect{0, 0, dest.Width(), dest.Height()}, temp, source);
  TShapeMask mask(dest);
  for (int y = 0; y < temp.Height(); ++y)
    for (int x = 0; x < temp.Width(); ++x)
      if (((temp.Row(y)[x] ^ keyArgb_) & kRgbMask) == 0)
        mask.Set(dest.left + x, dest.top + y, false);
  // A mask with nothing cut gives none.
  return mask.CutCount() ? std::optional<TShapeMask>(std::move(mask)) : std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// Packs, cells and glyphs

TImagePack::TImagePack(const TAlphaImage* source) : source_(source) {
  // Index 0 is the whole source as a region.
  images_.push_back(std::make_unique<TAlphaImageRegion>(source, source->WholeRect()));
}

const TAlphaImage& TImagePack::Image(int index) const {
  // An index out of range returns the error image instead of failing.
  if (index >= 0 && index < Count())
    return *images_[static_cast<size_t>(index)];
  return error_;
}

std::vector<TRect> AreaCells(TPoint first, TPoint size, int columns, int rows) {
  constexpr int kSide = 1 << 16, kReach = 1 << 24;
  // Zero or negative sizes and counts default to 10 pixels and 1 cell, and large ones are capped;
  // cells sit one pixel apart, so with first 0,0 and size 16 the second column starts at 17.
  const int w = size.x > 0 ? std::min(size.x, kSide) : 10, h = size.y > 0 ? std::min(size.y, kSide) : 10;
  columns = columns > 0 ? std::min(columns, kMaxAreaCells) : 1;
  rows = rows > 0 ? std::min(rows, kMaxAreaCells) : 1;
  const int x0 = std::clamp(first.x, -kReach, kReach), y0 = std::clamp(first.y, -kReach, kReach);
  std::vector<TRect> cells;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns && cells.size() < kMaxAreaCells; ++c) {
      const int left = static_cast<int>(x0 + int64_t{c} * (w + 1)), top = static_cast<int>(y0 + int64_t{r} * (h + 1));
      cells.push_back(TRect{left, top, left + w, top + h});
    }
  return cells;
}

std::vector<TRect> CutGlyphs(const TAlphaImage& image) {
  const int W = image.Width(), H = image.Height();
  std::vector<TRect> glyphs;
  if (H < 3 || W <= 0)
    return glyphs;
  // The bottom row marks glyph ends: its first pixel gives the background, and each pixel of
  // another colour closes a glyph. With width 10 and markers at x 3 and 7, the glyphs are 0-3, 4-7
  // and 8-10, each H-2 tall, leaving out the marker row and the row above it. Two adjacent markers
  // give a glyph of width 0.
  const uint32_t background = image.PixelAt(0, H - 1) & kRgbMask;
  int previousEnd = -1;
  for (int x = 0; x <= W; ++x)
    if (x == W || (image.PixelAt(x, H - 1) & kRgbMask) != background) {
      glyphs.push_back(TRect{previousEnd + 1, 0, x, H - 2});
      previousEnd = x;
    }
  return glyphs;
}

} // namespace zv
