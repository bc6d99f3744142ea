#pragma once

// The image model of the model-bound skins: an image file's pixels, and images computed from
// another image (a rectangle of it, stretched, tiled, split around a centre point, or with a key
// colour that is transparent), each of which draws itself onto a 32-bit canvas and can tell which
// pixels a window drawn with it keeps.
#include "core/system_helper.h"
#include "skin/bitmap32.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zv {

// Which pixels of a rectangle a window keeps, row by row.
struct TShapeMask {
  TRect bounds;
  std::vector<uint8_t> kept; // bounds.Width() x bounds.Height(), 1 where the pixel stays

  explicit TShapeMask(TRect r, uint8_t fill = 1);
  bool Kept(int x, int y) const; // in the bounds' coordinates; false outside them
  void Set(int x, int y, bool keep);
  size_t CutCount() const;
};

class TAlphaImage {
public:
  virtual ~TAlphaImage() = default;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  // The image's own pixel (0xAARRGGBB); outside the image, transparent (0).
  virtual uint32_t PixelAt(int x, int y) const = 0;
  // Transparent pixels shape a window drawn with the image.
  virtual bool IsShaped() const { return false; }
  // Paints the source rectangle of the image onto the destination rectangle of the canvas,
  // stretched to fit; pixels outside the image are left as the canvas had them.
  virtual void Draw(TRect dest, TBitmap32& canvas, TRect source) const = 0;
  // The pixels a window keeps when the source rectangle is drawn into `dest`; none when it keeps
  // them all.
  virtual std::optional<TShapeMask> RegionOf(TRect dest, TRect source) const;
  // The same for the whole image.
  std::optional<TShapeMask> CreateRegion(TRect rect) const { return RegionOf(rect, WholeRect()); }
  TRect WholeRect() const { return TRect{0, 0, Width(), Height()}; }
};

// The whole image into the rectangle.
void DrawImage(const TAlphaImage& image, TBitmap32& canvas, TRect dest);

// An image file's pixels; a new container holds one red pixel.
class TAlphaImageContainer : public TAlphaImage {
public:
  // Decoded pictures are held to this many pixels (256 MiB).
  static constexpr int64_t kMaxPixels = int64_t{64} << 20;

  TAlphaImageContainer();
  // The file's format by its first bytes ("RGBA", "PNG", "BMP", or empty); only BMP files are
  // decoded, a PNG file leaves the red pixel. False for a file that is no bitmap or too large.
  bool LoadFromBytes(std::string_view bytes);
  static std::string FormatName(std::string_view bytes);
  const TBitmap32& Bitmap() const { return bitmap_; }

  int Width() const override { return bitmap_.Width(); }
  int Height() const override { return bitmap_.Height(); }
  uint32_t PixelAt(int x, int y) const override;
  void Draw(TRect dest, TBitmap32& canvas, TRect source) const override;

private:
  TBitmap32 bitmap_;
};

// What an image number out of range gives: no size, drawn as a black box with a red outline and
// red diagonals.
class TErrorAlphaImage : public TAlphaImage {
public:
  int Width() const override { return 0; }
  int Height() const override { return 0; }
  uint32_t PixelAt(int, int) const override { return 0; }
  void Draw(TRect dest, TBitmap32& canvas, TRect source) const override;
};

// An image computed from another one, which it may own.
class TAlphaImageEffect : public TAlphaImage {
public:
  TAlphaImageEffect(const TAlphaImage* inner, std::unique_ptr<TAlphaImage> owned = nullptr);
  int Width() const override { return width_; }
  int Height() const override { return height_; }
  uint32_t PixelAt(int x, int y) const override { return inner_->PixelAt(x, y); }
  bool IsShaped() const override { return inner_->IsShaped(); }
  std::optional<TShapeMask> RegionOf(TRect dest, TRect source) const override { return inner_->RegionOf(dest, source); }
  const TAlphaImage& Inner() const { return *inner_; }

protected:
  const TAlphaImage* inner_;
  std::unique_ptr<TAlphaImage> owned_;
  int width_, height_;
};

// A rectangle of the inner image; what lies outside the inner image is transparent.
class TAlphaImageRegion : public TAlphaImageEffect {
public:
  TAlphaImageRegion(const TAlphaImage* inner, TRect rect);
  uint32_t PixelAt(int x, int y) const override;
  void Draw(TRect dest, TBitmap32& canvas, TRect source) const override;
  std::optional<TShapeMask> RegionOf(TRect dest, TRect source) const override;
  TRect Rect() const { return rect_; }

private:
  TRect rect_;
};

// The inner image stretched over the destination.
class TStretchedImage : public TAlphaImageEffect {
public:
  using TAlphaImageEffect::TAlphaImageEffect;
  void Draw(TRect dest, TBitmap32& canvas, TRect source) const override;
};

// The inner image repeated at its own size from the destination's top-left corner; the last
// tiles of a row or a column are not cut at the destination's edges.
class TTiledImage : public TAlphaImageEffect {
public:
  using TAlphaImageEffect::TAlphaImageEffect;
  void Draw(TRect dest, TBitmap32& canvas, TRect source) const override;
};

// Nine pieces around a one-pixel centre column and row: the corners keep their size, the edges
// stretch one way, the centre both. The centre point is held inside the image.
class TCenterSplitImage : public TAlphaImageEffect {
public:
  TCenterSplitImage(const TAlphaImage* inner, TPoint centre, std::unique_ptr<TAlphaImage> owned = nullptr);
  void Draw(TRect dest, TBitmap32& canvas, TRect source) const override;
  std::optional<TShapeMask> RegionOf(TRect dest, TRect source) const override;
  TPoint Centre() const { return centre_; }

private:
  TPoint centre_;
};

// The nine pieces of a centre split: `source` cut at its columns left, left + cx, left + cx + 1,
// right (and the rows likewise), each with the part of `dest` it is stretched onto; the corners
// keep their size. Pieces of no size are left out.
struct TSplitPiece {
  TRect source, dest;
};
std::vector<TSplitPiece> CenterSplitPieces(TRect source, TPoint centre, TRect dest);

// Pixels of the key colour (0x00BBGGRR) are transparent.
class TAlphedImage : public TAlphaImageEffect {
public:
  // Destinations above this many pixels are drawn opaque.
  static constexpr int64_t kKeyedPixelLimit = 9999;

  TAlphedImage(const TAlphaImage* inner, uint32_t keyColour, std::unique_ptr<TAlphaImage> owned = nullptr);
  bool IsShaped() const override { return true; }
  void Draw(TRect dest, TBitmap32& canvas, TRect source) const override;
  std::optional<TShapeMask> RegionOf(TRect dest, TRect source) const override;

private:
  uint32_t keyArgb_;
};

// Images made from one source image. Asking for a number out of range gives the error image.
class TImagePack {
public:
  // A new pack holds one image: the whole source.
  explicit TImagePack(const TAlphaImage* source);
  const TAlphaImage& Image(int index) const;
  int Count() const { return static_cast<int>(images_.size()); }
  void Clear() { images_.clear(); }
  void Add(std::unique_ptr<TAlphaImage> image) { images_.push_back(std::move(image)); }
  const TAlphaImage* Source() const { return source_; }

private:
  const TAlphaImage* source_;
  std::vector<std::unique_ptr<TAlphaImage>> images_;
  TErrorAlphaImage error_;
};

struct TNamedImagePack : TImagePack {
  TNamedImagePack(const TAlphaImage* source, std::string name) : TImagePack(source), id(std::move(name)) {}
  std::string id;
};

// The cells of an area: `columns` x `rows` cells of `size` from `first`, one pixel apart, row by
// row. Non-positive counts and sizes take the defaults (1 x 1 cells of 10 x 10); at most 4096.
std::vector<TRect> AreaCells(TPoint first, TPoint size, int columns, int rows);
constexpr int kMaxAreaCells = 4096;

// Glyph cutting: the image's last row marks where glyphs end (a pixel of another colour than its
// first); each glyph runs from the column after the previous mark to the next one, rows 0 to
// height - 3. None for an image under three rows.
std::vector<TRect> CutGlyphs(const TAlphaImage& image);

} // namespace zv
