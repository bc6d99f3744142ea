#pragma once

#include "filters/picture_scale.h"
#include "filters/video_process.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace zv {

// The decoder's picture formats the window draws: planar and semi-planar 4:2:0, packed 4:2:2, and
// 32-bit BGRx.
enum class TPixelFormat { I420, YV12, NV12, YUY2, BGRx };
// The matrix that turns the picture's YUV into RGB.
enum class TColourMatrix { Bt601, Bt709, Bt2020 };

// A picture in memory as the decoder left it: its planes in the format's order (Y, U, V for I420;
// Y, V, U for YV12; Y, UV for NV12; the one packed plane of YUY2 and BGRx).
struct TPictureSource {
  TPixelFormat format = TPixelFormat::I420;
  std::array<const uint8_t*, 3> plane{};
  std::array<ptrdiff_t, 3> stride{};
  int width = 0, height = 0;
  TColourMatrix matrix = TColourMatrix::Bt601;
  bool fullRange = false;
};

// The part x, y, width x height of a picture (its sides brought to whole chroma samples and into
// the picture); the picture itself when the part is empty or outside it.
TPictureSource CropPicture(const TPictureSource& src, int x, int y, int width, int height);

// What the video processor left for the window to do to a picture as it is drawn, at the size it
// is shown: the level tables of brightness and contrast (luma) and of saturation (chroma), and
// the vertical flip.
struct TPictureLevels {
  TLevelTables tables;
  bool flip = false;
  bool Any() const { return tables.lumaUsed || tables.chromaUsed || flip; }
};

// Draws pictures into 32-bit BGRx memory (the fourth byte 0xFF) at any size, in one pass: a YUV
// picture shown at another size is scaled in YUV first, a band of rows at a time, and the band is
// converted straight into the destination, so that no full-size copy is made. The scalers for the
// last few sizes are kept, since the window's size and the picture's own size (screen grabs)
// alternate. One picture at a time: Draw may be called from any thread.
class TPictureDrawer {
public:
  TPictureDrawer();
  ~TPictureDrawer();
  // False when the picture or the destination makes no sense (nothing is written then).
  bool Draw(const TPictureSource& src, const TPictureLevels* levels, uint8_t* dst, ptrdiff_t dstStride, int dstWidth,
            int dstHeight);

private:
  struct TScalers;
  TScalers& ScalersFor(const TPictureSource& src, int dstWidth, int dstHeight);
  bool DrawBands(const TPictureSource& src, const TPictureLevels* levels, uint8_t* dst, ptrdiff_t dstStride,
                 int dstWidth, int dstHeight);

  std::mutex lock_;
  std::vector<std::unique_ptr<TScalers>> scalers_; // most recently used first
  std::vector<uint8_t> band_;
};

} // namespace zv
