#pragma once

// What a video renderer hands to whoever shows its pictures.
#include <cstdint>
#include <functional>
#include <memory>

namespace eng {

// A part of a picture, in its own pixels.
struct TPictureRect {
  int x = 0, y = 0, width = 0, height = 0;
};

// Receives the pictures of a video renderer. Frames arrive on a streaming thread; the receiver
// keeps `keepAlive` as long as it shows the picture.
//
// A picture comes either as BGRx pixels (`data`, `stride`) or in the decoder's own format with a
// `draw` routine that converts and scales it straight into a BGRx surface: the picture is then
// written once, into the window's own buffer, instead of converted and copied again.
struct TVideoFrame {
  const uint8_t* data = nullptr; // BGRx, 4 bytes per pixel (null when only `draw` is set)
  int width = 0, height = 0, stride = 0;
  int parN = 1, parD = 1; // shape of one pixel: width to height
  int64_t time = 0;       // 100 ns
  // The renderer's count of pictures handed over, this one included (1 for a new renderer), and
  // of pictures it dropped before this one because they came too late to be shown.
  uint64_t sequence = 0, lateDrops = 0;
  std::shared_ptr<void> keepAlive;
  // Writes the picture, or the part of it given (none: all of it), scaled to width x height into
  // BGRx memory (the fourth byte set to 0xFF). May be called on any thread, once or many times,
  // while the frame is alive.
  std::function<bool(uint8_t* dst, int dstStride, int dstWidth, int dstHeight, const TPictureRect* part)> draw;

  bool Empty() const { return width <= 0 || height <= 0 || (!data && !draw); }
};

class IVideoOutput {
public:
  virtual ~IVideoOutput() = default;
  virtual void PresentFrame(TVideoFrame frame) = 0;
  // The renderer stopped showing pictures (the graph is freed or the owner changes).
  virtual void ClearFrame() = 0;
};

} // namespace eng
