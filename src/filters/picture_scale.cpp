/*
 * Scales 8-bit planes row by row: MakeScaleTaps turns a size pair into a first sample and a weight
 * in 64ths for each output, TRowScaler applies them across a row, and BlendRows applies them down
 * between two rows. TPlaneScaler chains these over a TRowSource, putting zero or more THalvedRows
 * stages in front when the picture shrinks a lot; Start must come before Rows for each picture.
 * Every vector path (VBMI, AVX2, SSSE3) is used only after its runtime CPU check. Each one handles
 * the leading part it can and leaves the tail to the portable loop, with the same rounding so the
 * bytes match.
 */
#include "filters/picture_scale.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ZV_SCALE_X86 1
// These attributes let single functions use instructions beyond the build's baseline; each is
// reached only behind the matching Has… check below.
#define ZV_SSSE3 __attribute__((target("ssse3")))
#define ZV_AVX2 __attribute__((target("avx2")))
#define ZV_VBMI __attribute__((target("avx512f,avx512bw,avx512vbmi")))
#endif

namespace zv {
namespace {

#ifdef ZV_SCALE_X86
bool HasSsse3() {
  // The CPU query runs once; the function-local static is initialised thread-safely.
  static const bool has = __builtin_cpu_supports("ssse3");
  return has;
}

bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

bool HasVbmi() {
  static const bool has =
      __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi");
  return has;
}

// Sixty-four bytes at a time: the two halves of the table by the low seven bits, picked by the
// eighth.
ZV_VBMI size_t MapBytesVbmi(uint8_t* data, size_t n, const uint8_t* table) {
  const __m512i t0 = _mm512_loadu_si512(table), t1 = _mm512_loadu_si512(table + 64);
  const __m512i t2 = _mm512_loadu_si512(table + 128), t3 = _mm512_loadu_si512(table + 192);
  size_t i = 0;
  for (; i + 64 <= n; i += 64) {
    const __m512i x = _mm512_loadu_si512(data + i);
    const __m512i low = _mm512_permutex2var_epi8(t0, x, t1), high = _mm512_permutex2var_epi8(t2, x, t3);
    _mm512_storeu_si512(data + i, _mm512_mask_blend_epi8(_mm512_movepi8_mask(x), low, high));
  }
  // A multiple of 64; the caller maps the remaining bytes one at a time.
  return i;
}

// The AVX2 twin of the SSSE3 rounding below; packus works within each 128-bit half, which
// BlendRowsAvx2 relies on.
ZV_AVX2 __m256i Round64ths(__m256i lo, __m256i hi) {
  const __m256i k = _mm256_set1_epi16(512);
  return _mm256_packus_epi16(_mm256_mulhrs_epi16(lo, k), _mm256_mulhrs_epi16(hi, k));
}

// (sum + 32) >> 6 of eight 16-bit sums of weighted pairs, packed with the next eight.
ZV_SSSE3 __m128i Round64ths(__m128i lo, __m128i hi) {
  const __m128i k = _mm_set1_epi16(512); // mulhrs: (x × 512 + 2^14) >> 15 = (x + 32) >> 6
  return _mm_packus_epi16(_mm_mulhrs_epi16(lo, k), _mm_mulhrs_epi16(hi, k));
}
#endif

// Rounded blend, exact at weight 0: a=10, b=20, weight 32 gives (320 + 640 + 32) >> 6 = 15.
uint8_t Blend(int a, int b, int weight) { return static_cast<uint8_t>((a * (64 - weight) + b * weight + 32) >> 6); }

// Rounds toward minus infinity for b > 0: FloorDiv(-5, 4) = -((5 + 3) / 4) = -2, where plain
// division would give -1.
int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
} // namespace

// A nonpositive size yields empty taps, and so a scaler with no outputs.
TScaleTaps MakeScaleTaps(int srcSize, int dstSize) {
  TScaleTaps t;
  if (srcSize <= 0 || dstSize <= 0)
    return t;
  t.first.resize(static_cast<size_t>(dstSize));
  t.weight.resize(static_cast<size_t>(dstSize));
  for (int i = 0; i < dstSize; ++i) {
    // The centre of output sample i in source samples, (i + 1/2) × src / dst − 1/2, in 64ths.
    const int64_t centre = (2 * static_cast<int64_t>(i) + 1) * srcSize - dstSize;
    // Rounds the centre to the nearest 64th. Centres left of sample 0 clamp to 0. Example src 4,
    // dst 2: i = 0 gives centre 2 and at = (128 + 2) / 4 = 32, so sample 0 with weight 32; i = 1
    // gives at 160, so sample 2 with weight 32.
    int64_t at = std::max<int64_t>(FloorDiv(centre * 64 + dstSize, 2 * static_cast<int64_t>(dstSize)), 0);
    // A centre at or past the last sample is pinned to it with weight 0. Example src 2, dst 4: i =
    // 3 gives at 80, which becomes 64, so first 1 and weight 0.
    if ((at >> 6) >= srcSize - 1)
      at = static_cast<int64_t>(srcSize - 1) << 6;
    t.first[static_cast<size_t>(i)] = static_cast<int32_t>(at >> 6);
    t.weight[static_cast<size_t>(i)] = static_cast<uint8_t>(at & 63);
  }
  return t;
}

// Blocks are built for groups of eight outputs from the left and stop at the first group that does
// not fit. So vectorEnd_ is a multiple of eight, and every later output goes through ScaleRange.
TRowScaler::TRowScaler(int srcWidth, int dstWidth) : srcWidth_(srcWidth), taps_(MakeScaleTaps(srcWidth, dstWidth)) {
  const int n = DstWidth();
  for (int x = 0; x + 8 <= n; x += 8) {
    TBlock b{};
    b.base = taps_.first[static_cast<size_t>(x)];
    // Sixteen bytes from the base must lie in the row.
    bool fits = b.base + 16 <= srcWidth_;
    for (int i = 0; i < 8 && fits; ++i) {
      const int first = taps_.first[static_cast<size_t>(x + i)];
      const int second = std::min(first + 1, srcWidth_ - 1);
      const int weight = taps_.weight[static_cast<size_t>(x + i)];
      // Keeps each shuffle index below 16; a group failing this is dropped even though its bytes
      // were already written into b.
      fits = second - b.base < 16;
      b.shuffle[2 * i] = static_cast<uint8_t>(first - b.base);
      b.shuffle[2 * i + 1] = static_cast<uint8_t>(second - b.base);
      // 64 − weight is at most 64, so it fits a signed byte for maddubs; 255 × 64 still fits a
      // 16-bit sum.
      b.weights[2 * i] = static_cast<int8_t>(64 - weight);
      b.weights[2 * i + 1] = static_cast<int8_t>(weight);
    }
    if (!fits)
      break; // the rest one sample at a time
    blocks_.push_back(b);
  }
  vectorEnd_ = static_cast<int>(blocks_.size()) * 8;
}

// The second sample is clamped to the row's last one, as in the blocks, so both paths read the
// same samples.
void TRowScaler::ScaleRange(const uint8_t* src, uint8_t* dst, int from, int to) const {
  for (int x = from; x < to; ++x) {
    const int first = taps_.first[static_cast<size_t>(x)];
    dst[x] = Blend(src[first], src[std::min(first + 1, srcWidth_ - 1)], taps_.weight[static_cast<size_t>(x)]);
  }
}

void TRowScaler::ScalePortable(const uint8_t* src, uint8_t* dst) const { ScaleRange(src, dst, 0, DstWidth()); }

#ifdef ZV_SCALE_X86
namespace {
using TBlockView = TRowScaler::TBlock;

// The shuffle places each output's two source bytes side by side, and maddubs multiplies them by
// (64 − w, w) and adds each pair.
ZV_SSSE3 __m128i ScaleBlock(const uint8_t* src, const TBlockView& b) {
  const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + b.base));
  const __m128i pairs = _mm_shuffle_epi8(pixels, _mm_loadu_si128(reinterpret_cast<const __m128i*>(b.shuffle)));
  return _mm_maddubs_epi16(pairs, _mm_loadu_si128(reinterpret_cast<const __m128i*>(b.weights)));
}

ZV_SSSE3 void ScaleBlocks(const uint8_t* src, uint8_t* dst, const TBlockView* blocks, size_t count) {
  size_t i = 0;
  for (; i + 2 <= count; i += 2) {
    const __m128i packed = Round64ths(ScaleBlock(src, blocks[i]), ScaleBlock(src, blocks[i + 1]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i * 8), packed);
  }
  if (i < count) {
    // An odd last block is paired with zeros and only its low eight bytes are stored, so nothing
    // is written past its eight outputs.
    const __m128i packed = Round64ths(ScaleBlock(src, blocks[i]), _mm_setzero_si128());
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + i * 8), packed);
  }
}
} // namespace
#endif

void TRowScaler::Scale(const uint8_t* src, uint8_t* dst) const {
#ifdef ZV_SCALE_X86
  // With no block, for instance a row narrower than sixteen source bytes, everything goes through
  // the portable loop.
  if (HasSsse3() && !blocks_.empty()) {
    ScaleBlocks(src, dst, blocks_.data(), blocks_.size());
    ScaleRange(src, dst, vectorEnd_, DstWidth());
    return;
  }
#endif
  ScalePortable(src, dst);
}

void MapBytesPortable(uint8_t* data, size_t n, const uint8_t* table) {
  for (size_t i = 0; i < n; ++i)
    data[i] = table[data[i]];
}

void MapBytes(uint8_t* data, size_t n, const uint8_t* table) {
  size_t done = 0;
#ifdef ZV_SCALE_X86
  if (HasVbmi())
    done = MapBytesVbmi(data, n, table);
#endif
  MapBytesPortable(data + done, n - done, table);
}

void BlendRowsPortable(const uint8_t* a, const uint8_t* b, int weight, uint8_t* dst, int width) {
  for (int x = 0; x < width; ++x)
    dst[x] = Blend(a[x], b[x], weight);
}

#ifdef ZV_SCALE_X86
namespace {
ZV_SSSE3 int BlendRowsSsse3(const uint8_t* a, const uint8_t* b, int weight, uint8_t* dst, int width) {
  // Each 16-bit lane holds 64 − weight in its low byte and weight in its high byte, matching the
  // a, b order the unpacks interleave.
  const __m128i w = _mm_set1_epi16(static_cast<int16_t>((weight << 8) | (64 - weight)));
  int x = 0;
  for (; x + 16 <= width; x += 16) {
    const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x));
    const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x));
    const __m128i lo = _mm_maddubs_epi16(_mm_unpacklo_epi8(va, vb), w);
    const __m128i hi = _mm_maddubs_epi16(_mm_unpackhi_epi8(va, vb), w);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), Round64ths(lo, hi));
  }
  return x;
}

ZV_AVX2 int BlendRowsAvx2(const uint8_t* a, const uint8_t* b, int weight, uint8_t* dst, int width) {
  const __m256i w = _mm256_set1_epi16(static_cast<int16_t>((weight << 8) | (64 - weight)));
  int x = 0;
  for (; x + 32 <= width; x += 32) {
    const __m256i va = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + x));
    const __m256i vb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + x));
    // Unpacking and packing both work within each half, so the bytes come back in order.
    const __m256i lo = _mm256_maddubs_epi16(_mm256_unpacklo_epi8(va, vb), w);
    const __m256i hi = _mm256_maddubs_epi16(_mm256_unpackhi_epi8(va, vb), w);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + x), Round64ths(lo, hi));
  }
  return x;
}

// Eight 2 x 2 sums of sixteen bytes of each row, rounded and divided by four.
ZV_SSSE3 __m128i Quads(const uint8_t* a, const uint8_t* b) {
  const __m128i ones = _mm_set1_epi8(1);
  const __m128i sa = _mm_maddubs_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a)), ones);
  const __m128i sb = _mm_maddubs_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b)), ones);
  return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(sa, sb), _mm_set1_epi16(2)), 2);
}

// Thirty-two input bytes make sixteen outputs, so x stays even and the caller's dst + done / 2
// lines up.
ZV_SSSE3 int HalveRowsSsse3(const uint8_t* a, const uint8_t* b, int width, uint8_t* dst) {
  int x = 0;
  for (; x + 32 <= width; x += 32)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x / 2),
                     _mm_packus_epi16(Quads(a + x, b + x), Quads(a + x + 16, b + x + 16)));
  return x;
}
} // namespace
#endif

// AVX2 takes 32-byte steps, SSSE3 one possible 16-byte step of what is left, and the portable loop
// the last fewer than sixteen.
void BlendRows(const uint8_t* a, const uint8_t* b, int weight, uint8_t* dst, int width) {
  int done = 0;
#ifdef ZV_SCALE_X86
  if (HasAvx2())
    done = BlendRowsAvx2(a, b, weight, dst, width);
  if (HasSsse3())
    done += BlendRowsSsse3(a + done, b + done, weight, dst + done, width - done);
#endif
  BlendRowsPortable(a + done, b + done, weight, dst + done, width - done);
}

void HalveRowsPortable(const uint8_t* a, const uint8_t* b, int width, uint8_t* dst) {
  for (int x = 0; x < width; x += 2) {
    // With an odd width the last output repeats the final column: width 5, x 4 gives (2 × a[4] + 2
    // × b[4] + 2) >> 2.
    const int next = std::min(x + 1, width - 1);
    dst[x / 2] = static_cast<uint8_t>((a[x] + a[next] + b[x] + b[next] + 2) >> 2);
  }
}

void HalveRows(const uint8_t* a, const uint8_t* b, int width, uint8_t* dst) {
  int done = 0;
#ifdef ZV_SCALE_X86
  if (HasSsse3())
    done = HalveRowsSsse3(a, b, width, dst);
#endif
  HalveRowsPortable(a + done, b + done, width - done, dst + done / 2);
}

TMadeRows::TMadeRows(int width, int height) : TRowSource(width, height) {
  for (auto& r : rows_)
    r.resize(static_cast<size_t>(std::max(width, 1)));
}

const uint8_t* TMadeRows::Row(int y) {
  // Rows y and y + 1 live in different slots, so asking for y + 2 is what overwrites y. made_
  // starts at −1, so the first request always makes its row.
  const int slot = y & 1;
  if (made_[slot] != y) {
    Make(y, rows_[slot].data());
    made_[slot] = y;
  }
  return rows_[slot].data();
}

THalvedRows::THalvedRows(TRowSource& source)
    : TMadeRows((source.Width() + 1) / 2, (source.Height() + 1) / 2), source_(source) {}

void THalvedRows::Make(int y, uint8_t* dst) {
  const uint8_t* a = source_.Row(2 * y);
  // With an odd source height the last row is averaged with itself.
  const uint8_t* b = source_.Row(std::min(2 * y + 1, source_.Height() - 1));
  HalveRows(a, b, source_.Width(), dst);
}

TPlaneScaler::TPlaneScaler(int srcWidth, int srcHeight, int dstWidth, int dstHeight)
    : srcWidth_(srcWidth), srcHeight_(srcHeight) {
  // Halved while both sides shrink to less than 4/7 of their size: a two-tap filter reads only
  // two of every three or more source samples.
  while (srcWidth * 4 > dstWidth * 7 && srcHeight * 4 > dstHeight * 7 && srcWidth >= 2 && srcHeight >= 2) {
    srcWidth = (srcWidth + 1) / 2;
    srcHeight = (srcHeight + 1) / 2;
    ++halvings_;
  }
  identity_ = halvings_ == 0 && srcWidth == dstWidth && srcHeight == dstHeight;
  // Equal widths after halving leave across_ null, and Rows copies each row as it is.
  if (srcWidth != dstWidth)
    across_ = std::make_unique<TRowScaler>(srcWidth, dstWidth);
  down_ = MakeScaleTaps(srcHeight, dstHeight);
  blended_.resize(static_cast<size_t>(std::max(srcWidth, 1)));
}

// The chain is rebuilt for each picture, so cached rows of the last picture are dropped. Each
// stage holds a reference to the one before, whose address the unique_ptr keeps fixed.
void TPlaneScaler::Start(TRowSource& source) {
  source_ = &source;
  halves_.clear();
  for (int i = 0; i < halvings_; ++i)
    halves_.push_back(std::make_unique<THalvedRows>(i == 0 ? source : *halves_.back()));
}

void TPlaneScaler::Rows(int y0, int y1, uint8_t* dst, ptrdiff_t dstStride) {
  // Nothing is written when Start was not called, or when the picture's plane differs from the
  // size given to the constructor.
  if (!source_ || source_->Width() != srcWidth_ || source_->Height() != srcHeight_)
    return;
  TRowSource& top = halves_.empty() ? *source_ : *halves_.back();
  const int width = top.Width();
  y1 = std::min(y1, static_cast<int>(down_.first.size()));
  for (int y = std::max(y0, 0); y < y1; ++y, dst += dstStride) {
    const int first = down_.first[static_cast<size_t>(y)], weight = down_.weight[static_cast<size_t>(y)];
    const uint8_t* row = top.Row(first);
    // Weight 0, as at the bottom edge, uses the source row as it is. Otherwise the two rows first
    // and first + 1 stay within the two rows a TMadeRows keeps.
    if (weight != 0) {
      BlendRows(row, top.Row(std::min(first + 1, top.Height() - 1)), weight, blended_.data(), width);
      row = blended_.data();
    }
    if (across_)
      across_->Scale(row, dst);
    else
      std::memcpy(dst, row, static_cast<size_t>(width));
  }
}

} // namespace zv
