/*
 * Draws decoded pictures into 32-bit destination memory through libyuv, which is opened on first
 * use. Draw checks its arguments and takes the lock. BGRx pictures are copied or bilinearly
 * scaled. YUV pictures at their own size without level tables are converted in one libyuv call.
 * Any other YUV picture goes to DrawBands. DrawBands takes cached plane scalers from ScalersFor,
 * reads each plane through row sources from TYuvRows, and fills 16-row Y bands with matching
 * half-height U and V bands. Each band is converted straight into the destination. CropPicture
 * only moves plane pointers and sizes; it copies no pixels.
 */
#include "filters/picture_draw.h"

#include "core/shared_library.h"

#include <algorithm>
#include <cstring>
#include <libyuv/convert_argb.h>
#include <libyuv/planar_functions.h>
#include <libyuv/scale_argb.h>

namespace zv {
namespace {

// Luma rows of a band: the band's YUV stays in the cache between scaling and conversion.
constexpr int kBand = 16;
// Larger pictures or windows than any screen are refused.
constexpr int kMaxSide = 16384;

// libyuv is loaded with the first picture drawn.
// clang-format off
#define ZV_YUV_FUNCTIONS(X)                                                                                            \
  X(ARGBCopy) X(ARGBScale) X(I420ToARGBMatrix) X(NV12ToARGBMatrix)                                                     \
  X(kYuvI601Constants) X(kYuvJPEGConstants) X(kYuvH709Constants) X(kYuvF709Constants) X(kYuv2020Constants)            \
  X(kYuvV2020Constants)
// clang-format on
#define ZV_DECLARE_YUV(name) decltype(&libyuv::name) name = nullptr;
// One typed pointer for each listed libyuv symbol, null until the table is loaded.
struct TYuvApi {
  ZV_YUV_FUNCTIONS(ZV_DECLARE_YUV)
};
#undef ZV_DECLARE_YUV

const TYuvApi* Yuv() {
  // The function-local static tries the load once, even with concurrent callers. Draw treats a
  // null table as failure.
  static const TYuvApi* loaded = ZV_LOAD_LIBRARY_TABLE(TYuvApi, "libyuv.so.0", ZV_YUV_FUNCTIONS);
  return loaded;
}

// Limited-range BT.601 uses the I601 constants and full-range BT.601 uses the JPEG ones. Bt601
// falls out of the switch to that final choice.
const libyuv::YuvConstants* Matrix(const TYuvApi& yuv, const TPictureSource& s) {
  switch (s.matrix) {
  case TColourMatrix::Bt709: return s.fullRange ? yuv.kYuvF709Constants : yuv.kYuvH709Constants;
  case TColourMatrix::Bt2020: return s.fullRange ? yuv.kYuvV2020Constants : yuv.kYuv2020Constants;
  case TColourMatrix::Bt601: break;
  }
  return s.fullRange ? yuv.kYuvJPEGConstants : yuv.kYuvI601Constants;
}

// One channel of interleaved samples: NV12's U or V, or YUY2's Y, U or V.
class TChannelRows : public TMadeRows {
public:
  // `offset` selects the first byte of the channel and `step` the distance between samples. NV12
  // UV uses 0/2 for U and 1/2 for V. YUY2 (Y0 U Y1 V) uses 0/2 for Y, 1/4 for U and 3/4 for V.
  TChannelRows(const uint8_t* data, ptrdiff_t stride, int width, int height, int offset, int step)
      : TMadeRows(width, height), data_(data + offset), stride_(stride), step_(step) {}

protected:
  // Gathers every step_-th byte of source row y into a packed row of Width() bytes.
  void Make(int y, uint8_t* dst) override {
    const uint8_t* s = data_ + y * stride_;
    for (int x = 0, n = Width(); x < n; ++x)
      dst[x] = s[x * step_];
  }

private:
  const uint8_t* data_;
  ptrdiff_t stride_;
  int step_;
};

// The three planes of a YUV picture as rows, whatever its layout.
struct TYuvRows {
  std::unique_ptr<TRowSource> plane[3];
  TYuvRows(const TPictureSource& s) {
    // Chroma sizes round up: a 5×3 picture has 3×2 chroma.
    const int w = s.width, h = s.height, cw = (w + 1) / 2, ch = (h + 1) / 2;
    switch (s.format) {
    case TPixelFormat::I420:
    case TPixelFormat::YV12: {
      // YV12 stores V before U, so the indices swap: I420 gives u=1, v=2 and YV12 gives u=2, v=1.
      const int u = s.format == TPixelFormat::I420 ? 1 : 2, v = 3 - u;
      plane[0] = std::make_unique<TPlaneRows>(s.plane[0], s.stride[0], w, h);
      plane[1] = std::make_unique<TPlaneRows>(s.plane[u], s.stride[u], cw, ch);
      plane[2] = std::make_unique<TPlaneRows>(s.plane[v], s.stride[v], cw, ch);
      break;
    }
    case TPixelFormat::NV12:
      plane[0] = std::make_unique<TPlaneRows>(s.plane[0], s.stride[0], w, h);
      plane[1] = std::make_unique<TChannelRows>(s.plane[1], s.stride[1], cw, ch, 0, 2);
      plane[2] = std::make_unique<TChannelRows>(s.plane[1], s.stride[1], cw, ch, 1, 2);
      break;
    case TPixelFormat::YUY2: // 4:2:2: a chroma row for every row
      plane[0] = std::make_unique<TChannelRows>(s.plane[0], s.stride[0], w, h, 0, 2);
      // YUY2 chroma spans the full height h, unlike the 4:2:0 formats.
      plane[1] = std::make_unique<TChannelRows>(s.plane[0], s.stride[0], cw, h, 1, 4);
      plane[2] = std::make_unique<TChannelRows>(s.plane[0], s.stride[0], cw, h, 3, 4);
      break;
    // BGRx leaves the planes null; Draw returns before DrawBands for it.
    case TPixelFormat::BGRx: break;
    }
  }
};

// Rows y0 … y1 − 1 of a plane at its shown size into the band, through the level table if any.
void FillBand(TPlaneScaler& scaler, TRowSource& rows, int y0, int y1, uint8_t* band, int width, const uint8_t* table) {
  // An identity scaler means source and band are the same size, so rows are copied directly.
  if (scaler.Identity()) {
    for (int y = y0; y < y1; ++y)
      std::memcpy(band + static_cast<ptrdiff_t>(y - y0) * width, rows.Row(y), static_cast<size_t>(width));
  } else {
    scaler.Rows(y0, y1, band, width);
  }
  // The level table is applied to the scaled samples after the band is filled.
  if (table)
    MapBytes(band, static_cast<size_t>(y1 - y0) * static_cast<size_t>(width), table);
}

// The fourth byte of every pixel 0xFF, as the window's buffer wants it.
void SetOpaque(uint8_t* dst, ptrdiff_t stride, int width, int height) {
  for (int y = 0; y < height; ++y) {
    uint8_t* row = dst + y * stride;
    for (int x = 0; x < width; ++x)
      row[4 * x + 3] = 0xFF;
  }
}
} // namespace

TPictureSource CropPicture(const TPictureSource& src, int x, int y, int width, int height) {
  // Chroma is shared by two columns (and for 4:2:0 two rows): a part starts on an even sample.
  const bool halfRows = src.format != TPixelFormat::YUY2 && src.format != TPixelFormat::BGRx;
  const bool halfColumns = src.format != TPixelFormat::BGRx;
  // The part's start is rounded down to an even sample while its end is not. For example, x=5,
  // width=10 in a 100-wide picture gives x0=4, x1=15, so the part is 11 wide.
  int x0 = std::clamp(x, 0, src.width), y0 = std::clamp(y, 0, src.height);
  const int x1 = std::clamp(x + std::max(width, 0), 0, src.width),
            y1 = std::clamp(y + std::max(height, 0), 0, src.height);
  if (halfColumns)
    x0 &= ~1;
  if (halfRows)
    y0 &= ~1;
  // An empty or fully outside part returns the whole picture unchanged.
  if (x1 <= x0 || y1 <= y0)
    return src;
  TPictureSource part = src;
  part.width = x1 - x0;
  part.height = y1 - y0;
  const auto at = [&](int plane, int column, int row, int bytes) {
    part.plane[static_cast<size_t>(plane)] =
        src.plane[static_cast<size_t>(plane)] + row * src.stride[static_cast<size_t>(plane)] + column * bytes;
  };
  switch (src.format) {
  case TPixelFormat::I420:
  case TPixelFormat::YV12:
    at(0, x0, y0, 1);
    at(1, x0 / 2, y0 / 2, 1);
    at(2, x0 / 2, y0 / 2, 1);
    break;
  case TPixelFormat::NV12:
    at(0, x0, y0, 1);
    // NV12's interleaved UV plane takes 2 bytes per chroma column; its plane 2 is not used.
    at(1, x0 / 2, y0 / 2, 2);
    break;
  // At 2 bytes per pixel and an even x0, the part starts on the Y0 of a Y0 U Y1 V pair.
  case TPixelFormat::YUY2: at(0, x0, y0, 2); break;
  case TPixelFormat::BGRx: at(0, x0, y0, 4); break;
  }
  return part;
}

struct TPictureDrawer::TScalers {
  int srcWidth, srcHeight, chromaHeight, dstWidth, dstHeight;
  TPlaneScaler y, u, v;
  // Both chroma scalers always output 4:2:0 size. This halves YUY2's full-height chroma so bands
  // feed I420 conversion.
  TScalers(int sw, int sh, int chromaHeight, int dw, int dh)
      : srcWidth(sw), srcHeight(sh), chromaHeight(chromaHeight), dstWidth(dw), dstHeight(dh), y(sw, sh, dw, dh),
        u((sw + 1) / 2, chromaHeight, (dw + 1) / 2, (dh + 1) / 2),
        v((sw + 1) / 2, chromaHeight, (dw + 1) / 2, (dh + 1) / 2) {}
};

TPictureDrawer::TPictureDrawer() = default;
TPictureDrawer::~TPictureDrawer() = default;

TPictureDrawer::TScalers& TPictureDrawer::ScalersFor(const TPictureSource& src, int dstWidth, int dstHeight) {
  // This height must match the chroma scalers' source height, so it is part of the cache key.
  const int chromaHeight = src.format == TPixelFormat::YUY2 ? src.height : (src.height + 1) / 2;
  // At most three entries are searched. The rotate moves a hit to the front and keeps the others
  // in order.
  for (size_t i = 0; i < scalers_.size(); ++i) {
    const TScalers& s = *scalers_[i];
    if (s.srcWidth == src.width && s.srcHeight == src.height && s.chromaHeight == chromaHeight &&
        s.dstWidth == dstWidth && s.dstHeight == dstHeight) {
      std::rotate(scalers_.begin(), scalers_.begin() + static_cast<ptrdiff_t>(i),
                  scalers_.begin() + static_cast<ptrdiff_t>(i) + 1);
      return *scalers_.front();
    }
  }
  constexpr size_t kKept = 3;
  // A miss evicts the least recently used entry once three are kept.
  if (scalers_.size() == kKept)
    scalers_.pop_back();
  scalers_.insert(scalers_.begin(),
                  std::make_unique<TScalers>(src.width, src.height, chromaHeight, dstWidth, dstHeight));
  return *scalers_.front();
}

bool TPictureDrawer::Draw(const TPictureSource& src, const TPictureLevels* levels, uint8_t* dst, ptrdiff_t dstStride,
                          int dstWidth, int dstHeight) {
  // The destination stride must hold 4 bytes per pixel. Neither side may exceed 16384 pixels.
  if (!dst || dstWidth <= 0 || dstHeight <= 0 || dstWidth > kMaxSide || dstHeight > kMaxSide ||
      dstStride < static_cast<ptrdiff_t>(dstWidth) * 4 || src.width <= 0 || src.height <= 0 || src.width > kMaxSide ||
      src.height > kMaxSide || !src.plane[0])
    return false;
  // Three planes for I420 and YV12, two for NV12, one for the packed formats. Each plane used must
  // have a pointer and a positive stride.
  const int planes = src.format == TPixelFormat::I420 || src.format == TPixelFormat::YV12 ? 3
                     : src.format == TPixelFormat::NV12                                   ? 2
                                                                                          : 1;
  for (int i = 0; i < planes; ++i)
    if (!src.plane[static_cast<size_t>(i)] || src.stride[static_cast<size_t>(i)] <= 0)
      return false;
  const TYuvApi* yuv = Yuv();
  if (!yuv)
    return false;
  const bool flip = levels && levels->flip;
  const bool tables = levels && (levels->tables.lumaUsed || levels->tables.chromaUsed);
  const int h = flip ? -dstHeight : dstHeight; // a negative height turns the picture upside down
  // The lock covers the whole draw, including DrawBands, because the scaler cache and band buffer
  // are shared.
  std::lock_guard<std::mutex> guard(lock_);
  if (src.format == TPixelFormat::BGRx) {
    // Level tables are not applied to BGRx; only the flip is, through negative source height.
    if (dstWidth == src.width && dstHeight == src.height)
      yuv->ARGBCopy(src.plane[0], static_cast<int>(src.stride[0]), dst, static_cast<int>(dstStride), dstWidth, h);
    else
      yuv->ARGBScale(src.plane[0], static_cast<int>(src.stride[0]), src.width, flip ? -src.height : src.height, dst,
                     static_cast<int>(dstStride), dstWidth, dstHeight, libyuv::kFilterBilinear);
    // The fourth byte is forced to 0xFF afterwards, whatever the source's x byte held.
    SetOpaque(dst, dstStride, dstWidth, dstHeight);
    return true;
  }
  // YUY2 has no case in the switch, so it reaches DrawBands even at its own size.
  if (dstWidth == src.width && dstHeight == src.height && !tables) {
    // At its own size the picture is converted as it is, without a band in between.
    const auto s = [&src](int i) { return static_cast<int>(src.stride[static_cast<size_t>(i)]); };
    switch (src.format) {
    case TPixelFormat::I420:
      return yuv->I420ToARGBMatrix(src.plane[0], s(0), src.plane[1], s(1), src.plane[2], s(2), dst,
                                   static_cast<int>(dstStride), Matrix(*yuv, src), dstWidth, h) == 0;
    case TPixelFormat::YV12:
      return yuv->I420ToARGBMatrix(src.plane[0], s(0), src.plane[2], s(2), src.plane[1], s(1), dst,
                                   static_cast<int>(dstStride), Matrix(*yuv, src), dstWidth, h) == 0;
    case TPixelFormat::NV12:
      return yuv->NV12ToARGBMatrix(src.plane[0], s(0), src.plane[1], s(1), dst, static_cast<int>(dstStride),
                                   Matrix(*yuv, src), dstWidth, h) == 0;
    default: break;
    }
  }
  return DrawBands(src, levels, dst, dstStride, dstWidth, dstHeight);
}

bool TPictureDrawer::DrawBands(const TPictureSource& src, const TPictureLevels* levels, uint8_t* dst,
                               ptrdiff_t dstStride, int dstWidth, int dstHeight) {
  TScalers& sc = ScalersFor(src, dstWidth, dstHeight);
  TYuvRows rows(src);
  // Each scaler is bound to this picture's plane rows before any band is filled.
  sc.y.Start(*rows.plane[0]);
  sc.u.Start(*rows.plane[1]);
  sc.v.Start(*rows.plane[2]);
  const int cw = (dstWidth + 1) / 2, ch = (dstHeight + 1) / 2;
  // A 16-row luma band needs 8 chroma rows. The buffer holds dstWidth×16 bytes for Y plus cw×16
  // bytes shared by U and V at cw×8 each.
  band_.resize(static_cast<size_t>(dstWidth) * kBand + static_cast<size_t>(cw) * kBand);
  uint8_t* bandY = band_.data();
  uint8_t* bandU = bandY + static_cast<ptrdiff_t>(dstWidth) * kBand;
  uint8_t* bandV = bandU + static_cast<ptrdiff_t>(cw) * kBand / 2;
  const uint8_t* luma = levels && levels->tables.lumaUsed ? levels->tables.luma.data() : nullptr;
  const uint8_t* chroma = levels && levels->tables.chromaUsed ? levels->tables.chroma.data() : nullptr;
  const bool flip = levels && levels->flip;
  // Cannot be null here: Draw has already returned false on a failed load.
  const TYuvApi& yuv = *Yuv();
  const libyuv::YuvConstants* matrix = Matrix(yuv, src);
  for (int y = 0; y < dstHeight; y += kBand) {
    // Chroma rows c0…c1 cover the band's luma rows. With dstHeight=37, the last band has y=32,
    // n=5, c0=16, c1=min(19,19)=19, so 3 chroma rows for 5 luma rows.
    const int n = std::min(kBand, dstHeight - y), c0 = y / 2, c1 = std::min((y + n + 1) / 2, ch);
    FillBand(sc.y, *rows.plane[0], y, y + n, bandY, dstWidth, luma);
    FillBand(sc.u, *rows.plane[1], c0, c1, bandU, cw, chroma);
    FillBand(sc.v, *rows.plane[2], c0, c1, bandV, cw, chroma);
    // Upside down, the band's first row is the destination's row counted from the bottom.
    uint8_t* out = dst + static_cast<ptrdiff_t>(flip ? dstHeight - 1 - y : y) * dstStride;
    // When flipped, a negative stride makes the conversion write each band upward from the row
    // computed above.
    yuv.I420ToARGBMatrix(bandY, dstWidth, bandU, cw, bandV, cw, out, static_cast<int>(flip ? -dstStride : dstStride),
                         matrix, dstWidth, n);
  }
  return true;
}

} // namespace zv
