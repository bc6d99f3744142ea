/*
 * Turns a slider's shape and size into the span its thumb travels, converts between values and
 * offsets along that span, and formats and steps the time slider's scale. SliderTrack comes first:
 * SliderPosition and SliderValueAt both take its result, and both give none when it or the value
 * range is empty. Both conversions work in 128 bits, so no 64-bit range can overflow them.
 */
#include "skin/nice_slider.h"

#include "core/format.h"
#include "core/text_util.h"

#include <algorithm>

namespace zv {

namespace {

// Times are counted in 100 ns units, so a second is ten million of them.
constexpr int64_t kOneSecond = 10'000'000;

// `v` held between `a` and `b`, whichever of them is the lower.
template <class T>
T HeldBetween(T v, T a, T b) {
  // std::clamp needs its low bound first; ordering the two bounds lets a reversed range, such as a
  // negative track length or a maximum below the minimum, still be held.
  return std::clamp(v, std::min(a, b), std::max(a, b));
}

} // namespace

void ReadSliderPair(std::string_view text, TPoint& target) {
  const size_t comma = text.find(',');
  const std::optional<int32_t> first = StrToIntStrict(Trim(text.substr(0, comma)));
  if (!first)
    return;
  target.x = *first;
  if (comma == std::string_view::npos)
    return;
  if (const std::optional<int32_t> second = StrToIntStrict(Trim(text.substr(comma + 1))))
    target.y = *second;
}

TNiceTrack SliderTrack(const TNiceSliderShape& s, TPoint control) {
  TNiceTrack t;
  t.start = s.hot.x + s.margin.x;
  // With a thumb width the end is the hot point less that width plus one, less the end margin;
  // without one it is just the negated end margin. E.g. hot.x 10, thumb.x 8, margin 2,3: start 12,
  // end 10 - 8 + 1 - 3 = 0, which the next step counts from the far edge, giving 99 in a control
  // 100 wide.
  t.end = s.thumb.x > 0 ? s.hot.x - s.thumb.x + 1 - s.margin.y : -s.margin.y;
  if (t.end <= 0)
    t.end += (s.vertical ? control.y : control.x) - 1; // counted from the far edge
  return t;
}

std::optional<int> SliderPosition(int64_t value, int64_t minimum, int64_t maximum, TNiceTrack track) {
  if (maximum == minimum || track.Length() == 0)
    return std::nullopt;
  // E.g. value 50 in 0..100 over a track 200 long gives 50 * 200 / 100 = 100.
  const __int128 p =
      (static_cast<__int128>(value) - minimum) * track.Length() / (static_cast<__int128>(maximum) - minimum);
  return static_cast<int>(HeldBetween<__int128>(p, 0, track.Length()));
}

std::optional<int64_t> SliderValueAt(int offset, int64_t minimum, int64_t maximum, TNiceTrack track) {
  if (maximum == minimum || track.Length() == 0)
    return std::nullopt;
  // An offset before the track's start or past its end picks the minimum or the maximum.
  const int a = HeldBetween(offset, 0, track.Length());
  const __int128 v = static_cast<__int128>(a) * (static_cast<__int128>(maximum) - minimum) / track.Length() + minimum;
  return static_cast<int64_t>(HeldBetween<__int128>(v, minimum, maximum));
}

std::string TimeSliderLabel(int64_t time, int64_t maximum) {
  // A negative time shows as 0:00.
  const int64_t s = std::max<int64_t>(time, 0) / kOneSecond;
  if (maximum < 10 * 60 * kOneSecond)
    return Format("%d:%.2d", static_cast<int>(s / 60), static_cast<int>(s % 60));
  if (maximum < 3600 * kOneSecond)
    return Format("%.2d:%.2d", static_cast<int>(s / 60), static_cast<int>(s % 60));
  // The hour count is capped at 2^30 so the cast to int cannot overflow.
  return Format("%d:%.2d:%.2d", static_cast<int>(std::min<int64_t>(s / 3600, 1 << 30)), static_cast<int>(s / 60 % 60),
                static_cast<int>(s % 60));
}

int64_t TimeSliderStep(int64_t maximum, int marks) {
  if (marks <= 0)
    return maximum;
  static constexpr int64_t kSteps[] = {1, 5, 10, 15, 30, 60, 300, 600, 900, 1800, 3600, 7200, 18000};
  // E.g. a 20-minute maximum with 10 marks gives 120 s, which lies strictly between 60 s and 300 s
  // and so becomes 300 s; a step equal to a table entry, or above 5 h, stays as it is.
  int64_t step = std::max(maximum / marks, kOneSecond);
  for (size_t i = 0; i + 1 < std::size(kSteps); ++i)
    if (step > kSteps[i] * kOneSecond && step < kSteps[i + 1] * kOneSecond)
      step = kSteps[i + 1] * kOneSecond;
  return step;
}

} // namespace zv
