/*
 * Checks the skin window's geometry: which zone a point falls on for a given border width, how
 * moves and edge drags snap to the work area and keep a minimum size, and which image index a
 * button draws.
 */
#include "skin/nice_window_logic.h"

#include <gtest/gtest.h>

using namespace zv;

TEST(NiceWindowLogic, TheBorderResizesAndTheRestIsClientArea) {
  const TPoint size{100, 60};
  struct Case {
    TPoint at;
    TNiceHit hit;
  };
  // With a 3-pixel border on 100 x 60, y 2 is Top and y 3 is Client; x 96 is Client and x 97 (100
  // - 3) is Right.
  for (Case c : {Case{{0, 0}, TNiceHit::TopLeft}, Case{{99, 0}, TNiceHit::TopRight}, Case{{50, 2}, TNiceHit::Top},
                 Case{{50, 3}, TNiceHit::Client}, Case{{96, 30}, TNiceHit::Client}, Case{{97, 30}, TNiceHit::Right},
                 Case{{2, 57}, TNiceHit::BottomLeft}, Case{{50, 59}, TNiceHit::Bottom}})
    EXPECT_EQ(NiceFormHitTest(c.at, size, 3), c.hit) << c.at.x << "," << c.at.y;
  EXPECT_EQ(NiceFormHitTest(TPoint{0, 0}, size, 0), TNiceHit::Client) << "no border: no resizing";
  EXPECT_EQ(NiceFormHitTest(TPoint{2, 3}, size, 4), TNiceHit::TopLeft);
  EXPECT_EQ(NiceFormHitTest(TPoint{4, 4}, size, 4), TNiceHit::Client);
}

TEST(NiceWindowLogic, WindowsSnapToTheWorkAreaAndKeepTheirMinimum) {
  const TRect work{0, 0, 1920, 1050}; // 1920 wide: snapping within 38 pixels
  // Left 37 is within snapping distance and jumps to 0, keeping the 400 width; left 38 stays.
  EXPECT_EQ(SnapNiceFormMove(TRect{37, 500, 437, 800}, work, 1920), (TRect{0, 500, 400, 800}));
  EXPECT_EQ(SnapNiceFormMove(TRect{38, 500, 438, 800}, work, 1920), (TRect{38, 500, 438, 800}));
  // Right 1900 and bottom 1030 each lie 20 short of the work area's edge, so the rectangle shifts
  // 20 both ways and keeps its size.
  EXPECT_EQ(SnapNiceFormMove(TRect{1500, 1020, 1900, 1030}, work, 1920), (TRect{1520, 1040, 1920, 1050}));

  const TPoint minimum{50, 50};
  struct Case {
    TRect proposed;
    TNiceHit edge;
    TRect result;
  };
  // Only the dragged edge snaps, and it moves back to keep 50 x 50: left 280 against right 300
  // becomes 250.
  for (Case c : {Case{{10, 100, 300, 400}, TNiceHit::Left, {0, 100, 300, 400}},    // the dragged edge snaps
                 Case{{10, 100, 300, 400}, TNiceHit::Right, {10, 100, 300, 400}},  // the other does not
                 Case{{280, 100, 300, 400}, TNiceHit::Left, {250, 100, 300, 400}}, // held to the minimum
                 Case{{100, 100, 120, 400}, TNiceHit::Right, {100, 100, 150, 400}},
                 Case{{100, 380, 300, 400}, TNiceHit::TopLeft, {100, 350, 300, 400}},
                 Case{{100, 100, 300, 110}, TNiceHit::Bottom, {100, 100, 300, 150}}})
    EXPECT_EQ(SizeNiceForm(c.proposed, c.edge, work, 1920, minimum), c.result);
}

TEST(NiceWindowLogic, ButtonsPickTheirImageByStateHoverPressAndEnabled) {
  struct Case {
    int state;
    bool hovered, pressed, enabled;
    int image;
  };
  // State 0 counts hover then press (0, 1, 2); in state 1, pressed without hover gives 5, both
  // give 6, and disabled gives 7.
  for (Case c : {Case{0, false, false, true, 0}, Case{0, true, false, true, 1}, Case{0, true, true, true, 2},
                 Case{1, false, true, true, 5}, Case{1, true, true, true, 6}, Case{1, true, true, false, 7},
                 Case{2, false, false, false, 11}})
    EXPECT_EQ(NiceButtonImage(c.state, c.hovered, c.pressed, c.enabled), c.image);
}
