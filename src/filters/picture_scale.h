#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace zv {

// Scaling of 8-bit picture planes for the video window, which shows pictures at the size of its
// picture area rather than their own. Every output sample is a two-tap blend of the two source
// samples around its centre, across and then down, with weights in 64ths; a plane shrunk to less
// than about half its size is first halved with a 2 x 2 box (as often as needed) so that no source
// sample is skipped. The work goes row by row, so that a picture can be scaled in bands straight
// into the buffer it is converted from.

// Where the samples of an output line read: the first of the two source samples and the weight of
// the second (0 … 63) for each output sample.
struct TScaleTaps {
  std::vector<int32_t> first;
  std::vector<uint8_t> weight;
};
TScaleTaps MakeScaleTaps(int srcSize, int dstSize);

// One row across: dstWidth samples from srcWidth.
class TRowScaler {
public:
  TRowScaler(int srcWidth, int dstWidth);
  int SrcWidth() const { return srcWidth_; }
  int DstWidth() const { return static_cast<int>(taps_.first.size()); }
  // With the machine's vector instructions where it has them; the same bytes as Portable.
  void Scale(const uint8_t* src, uint8_t* dst) const;
  void ScalePortable(const uint8_t* src, uint8_t* dst) const;

  // Eight outputs at a time read sixteen bytes from `base`: the bytes of each pair picked out and
  // weighted in one step. Outputs whose sources lie further apart, or past the row's end, are
  // done one sample at a time.
  struct TBlock {
    int32_t base;
    uint8_t shuffle[16];
    int8_t weights[16];
  };

private:
  void ScaleRange(const uint8_t* src, uint8_t* dst, int from, int to) const;
  int srcWidth_;
  TScaleTaps taps_;
  std::vector<TBlock> blocks_;
  int vectorEnd_ = 0; // the outputs before it are covered by whole blocks
};

// a × (64 − weight) + b × weight, in 64ths, rounded.
void BlendRows(const uint8_t* a, const uint8_t* b, int weight, uint8_t* dst, int width);
void BlendRowsPortable(const uint8_t* a, const uint8_t* b, int weight, uint8_t* dst, int width);
// Each output sample the rounded mean of a 2 x 2 block of the two rows (dst is (width + 1) / 2).
void HalveRows(const uint8_t* a, const uint8_t* b, int width, uint8_t* dst);
void HalveRowsPortable(const uint8_t* a, const uint8_t* b, int width, uint8_t* dst);

// Every byte through a 256-entry table, in place (the level tables of brightness, contrast and
// saturation).
void MapBytes(uint8_t* data, size_t n, const uint8_t* table);
void MapBytesPortable(uint8_t* data, size_t n, const uint8_t* table);

// The rows of one plane, asked for in rising order (a row may be asked for again).
class TRowSource {
public:
  TRowSource(int width, int height) : width_(width), height_(height) {}
  virtual ~TRowSource() = default;
  int Width() const { return width_; }
  int Height() const { return height_; }
  // Row y, 0 <= y < Height(); valid until two further rows have been asked for.
  virtual const uint8_t* Row(int y) = 0;

private:
  int width_, height_;
};

// Rows of a plane in memory.
class TPlaneRows : public TRowSource {
public:
  TPlaneRows(const uint8_t* data, ptrdiff_t stride, int width, int height)
      : TRowSource(width, height), data_(data), stride_(stride) {}
  const uint8_t* Row(int y) override { return data_ + y * stride_; }

private:
  const uint8_t* data_;
  ptrdiff_t stride_;
};

// Rows made on demand (unpacked from interleaved samples, or halved from another source), the
// last two kept.
class TMadeRows : public TRowSource {
public:
  TMadeRows(int width, int height);
  const uint8_t* Row(int y) override;

protected:
  virtual void Make(int y, uint8_t* dst) = 0;

private:
  std::vector<uint8_t> rows_[2];
  int made_[2] = {-1, -1};
};

// The source at half its width and height.
class THalvedRows : public TMadeRows {
public:
  explicit THalvedRows(TRowSource& source);

protected:
  void Make(int y, uint8_t* dst) override;

private:
  TRowSource& source_;
};

// Scales a plane of srcWidth x srcHeight to dstWidth x dstHeight, in bands of output rows.
class TPlaneScaler {
public:
  TPlaneScaler(int srcWidth, int srcHeight, int dstWidth, int dstHeight);
  bool Identity() const { return identity_; }
  // A new picture's plane (of the size given above); it must outlive the bands asked of it.
  void Start(TRowSource& source);
  // Output rows y0 … y1 − 1 of the plane, row y at dst + (y − y0) × dstStride. Bands are asked for
  // top to bottom.
  void Rows(int y0, int y1, uint8_t* dst, ptrdiff_t dstStride);

private:
  int srcWidth_, srcHeight_, halvings_ = 0;
  bool identity_;
  std::unique_ptr<TRowScaler> across_;
  TScaleTaps down_;
  std::vector<uint8_t> blended_;
  // The halving stages over the current picture's plane.
  std::vector<std::unique_ptr<THalvedRows>> halves_;
  TRowSource* source_ = nullptr;
};

} // namespace zv
