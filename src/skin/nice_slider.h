#pragma once

// The arithmetic of the model-bound skins' sliders and time slider: where the track runs, where
// a value's thumb stands, which value a pointer position picks, and the time slider's scale.
#include "core/system_helper.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zv {

// "a,b" read first number, then second: nothing changes when the first is no number, only the
// first when the second is not.
void ReadSliderPair(std::string_view text, TPoint& target);

struct TNiceSliderShape {
  bool vertical = false;
  TPoint thumb;  // BSize
  TPoint hot;    // BCenter, the thumb's hot point
  TPoint margin; // Margin: extra room at the track's start and end
};

struct TNiceTrack {
  int start = 0, end = 0;
  int Length() const { return end - start; }
};

// The track of a slider of the given size.
TNiceTrack SliderTrack(const TNiceSliderShape& shape, TPoint control);

// The thumb's offset along the track for a value; none when the range or the track is empty (no
// thumb is drawn then). The products are taken in 128 bits and held to the track.
std::optional<int> SliderPosition(int64_t value, int64_t minimum, int64_t maximum, TNiceTrack track);
// The value an offset along the track picks (held to the track); none when the range or the track
// is empty, and the value is then left alone.
std::optional<int64_t> SliderValueAt(int offset, int64_t minimum, int64_t maximum, TNiceTrack track);

// A time slider's label of a time in 100 ns units: "m:ss" below 10 minutes of maximum, "mm:ss"
// below an hour, "h:mm:ss" from an hour on.
std::string TimeSliderLabel(int64_t time, int64_t maximum);
// The scale's step for `marks` marks over the maximum: at least a second, raised to the next of
// 1 s, 5 s, 10 s, 15 s, 30 s, 1, 5, 10, 15, 30 min, 1, 2, 5 h when between two of them; the
// maximum itself without marks.
int64_t TimeSliderStep(int64_t maximum, int marks);

} // namespace zv
