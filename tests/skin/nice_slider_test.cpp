/*
 * Tests the slider arithmetic: reading number pairs from skin attributes, working out the pixel
 * track a thumb travels, and converting between values and positions without overflow. It also
 * covers the time slider's labels and the spacing of its marks. Positions are offsets from the
 * start of the track.
 */
#include "skin/nice_slider.h"

#include <gtest/gtest.h>

#include <limits>

using namespace zv;

namespace {
// Ten million time units make one second.
constexpr int64_t kSec = 10'000'000;
} // namespace

TEST(NiceSlider, PairsAreReadFirstNumberThenSecond) {
  struct Case {
    const char* text;
    TPoint result;
  };
  // A pair is read left to right and stops at the first unreadable number. "x,4" changes nothing,
  // while "3" and "3,x" set only the first.
  for (Case c : {Case{"3,4", {3, 4}}, Case{"x,4", {9, 9}}, Case{"3,x", {3, 9}}, Case{"3", {3, 9}}, Case{"", {9, 9}}}) {
    TPoint p{9, 9};
    ReadSliderPair(c.text, p);
    EXPECT_EQ(p, c.result) << c.text;
  }
}

TEST(NiceSlider, TrackThumbAndValueAtTheLimits) {
  // A 100-pixel slider with an 11 x 11 thumb whose hot point is its middle: the track runs from 5
  // to 100 + (5 - 11 + 1) - 1 = 94.
  TNiceSliderShape shape{false, {11, 11}, {5, 5}, {0, 0}};
  const TNiceTrack track = SliderTrack(shape, TPoint{100, 20});
  EXPECT_EQ(track.start, 5);
  EXPECT_EQ(track.end, 94);
  shape.margin = TPoint{3, 2};
  // The margin's first number is added to the start and its second is taken from the end: 5 + 3 =
  // 8 and 94 - 2 = 92.
  EXPECT_EQ(SliderTrack(shape, TPoint{100, 20}).start, 8);
  EXPECT_EQ(SliderTrack(shape, TPoint{100, 20}).end, 92);
  shape.vertical = true;
  // With a 60-pixel height the same sum gives 60 + (5 - 11 + 1) - 1 - 2 = 52.
  EXPECT_EQ(SliderTrack(shape, TPoint{20, 60}).end, 52) << "a vertical slider counts from its bottom";

  struct Case {
    int64_t value, minimum, maximum;
    std::optional<int> position;
  };
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max(), kMin = std::numeric_limits<int64_t>::min();
  // The track is 89 pixels long, so 500 of 1000 is 44.5, cut to 44. Values outside the range are
  // held to its ends, the full int64 range gives no overflow, and an empty range gives no
  // position.
  for (Case c :
       {Case{0, 0, 1000, 0}, Case{500, 0, 1000, 44}, Case{1000, 0, 1000, 89}, Case{2000, 0, 1000, 89},
        Case{-5, 0, 1000, 0}, Case{kMax, kMin, kMax, 89}, Case{0, kMin, kMax, 44}, Case{7, 7, 7, std::nullopt}})
    EXPECT_EQ(SliderPosition(c.value, c.minimum, c.maximum, track), c.position) << c.value << " of " << c.maximum;
  EXPECT_EQ(SliderPosition(3, 0, 10, TNiceTrack{5, 5}), std::nullopt) << "a track of no length has no thumb";
  // 110 pixels wide, a 10-pixel thumb, no hot point or margin given: from 5 to 105, 500 of 1000 at 50.
  const TNiceTrack plain = SliderTrack(TNiceSliderShape{false, {10, 10}, {5, 5}, {0, 0}}, TPoint{110, 12});
  EXPECT_EQ(plain.start, 5);
  EXPECT_EQ(plain.end, 105);
  EXPECT_EQ(SliderPosition(500, 0, 1000, plain), 50);

  // SliderValueAt goes the other way: 0 gives the minimum and 89 the maximum, and -30 against
  // -50..50 is held to -50.
  EXPECT_EQ(SliderValueAt(0, 0, 1000, track), 0);
  EXPECT_EQ(SliderValueAt(89, 0, 1000, track), 1000);
  EXPECT_EQ(SliderValueAt(500, 0, 1000, track), 1000) << "held to the track";
  EXPECT_EQ(SliderValueAt(-30, -50, 50, track), -50);
  EXPECT_EQ(SliderValueAt(89, kMin, kMax, track), kMax) << "no overflow at the ends of the range";
  EXPECT_EQ(SliderValueAt(10, 4, 4, track), std::nullopt) << "an empty range leaves the value alone";
}

TEST(NiceSlider, TimeLabelsAndScaleSteps) {
  struct Label {
    int64_t time, maximum;
    const char* text;
  };
  // The maximum sets the format. Below ten minutes the minutes are not padded ("1:05"), from ten
  // minutes they are ("01:05"), and from an hour the label adds hours. Negative times show as
  // zero.
  for (Label l : {Label{65 * kSec, 9 * 60 * kSec, "1:05"}, Label{65 * kSec, 10 * 60 * kSec, "01:05"},
                  Label{3725 * kSec, 3600 * kSec, "1:02:05"}, Label{-kSec, 60 * kSec, "0:00"}})
    EXPECT_EQ(TimeSliderLabel(l.time, l.maximum), l.text) << l.time;
  struct Step {
    int64_t maximum;
    int marks;
    int64_t step;
  };
  // A 90-minute film over a 400-pixel track with 40-pixel labels: 400 / 55 - 1 = 6 marks, 15 minutes
  // apart (in the list, so it stays), labelled in hours.
  EXPECT_EQ(TimeSliderStep(90 * 60 * kSec, 400 / (40 + 15) - 1), 15 * 60 * kSec);
  // Within a 90-minute maximum every label carries hours.
  EXPECT_EQ(TimeSliderLabel(15 * 60 * kSec, 90 * 60 * kSec), "0:15:00");
  EXPECT_EQ(TimeSliderLabel(90 * 60 * kSec, 90 * 60 * kSec), "1:30:00");
  EXPECT_EQ(TimeSliderLabel(0, 20 * 60 * kSec), "00:00");
  // The step is a round value no smaller than maximum / marks. 100 s over 8 marks is 12.5 s, which
  // gives 15 s, and 3 s over 10 marks is under a second, which gives 1 s. With no marks the whole
  // length is one step, and 100000 s over 2 gives 50000 s.
  for (Step s : {Step{100 * kSec, 0, 100 * kSec}, Step{100 * kSec, 10, 10 * kSec}, Step{100 * kSec, 8, 15 * kSec},
                 Step{3 * kSec, 10, 1 * kSec}, Step{7200 * kSec, 5, 1800 * kSec}, Step{7200 * kSec, 3, 3600 * kSec},
                 Step{100000 * kSec, 2, 50000 * kSec}})
    EXPECT_EQ(TimeSliderStep(s.maximum, s.marks), s.step) << s.maximum / kSec << " s in " << s.marks;
}
