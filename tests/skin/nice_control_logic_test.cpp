/*
 * Exercises the pure layout helpers behind the skin controls: splitting and cutting text to a
 * width, wrapping check-box labels onto two lines, and placing menu-bar items and tabs. The tests
 * also find which item or tab a pointer x falls in. Widths come from FivePerByte, so each byte is
 * five pixels wide.
 */
#include "skin/nice_control_logic.h"

#include <gtest/gtest.h>

using namespace zv;

namespace {
// Five pixels a byte: easy widths to reason about.
int FivePerByte(std::string_view s) { return static_cast<int>(s.size()) * 5; }
} // namespace

TEST(NiceControlLogic, TextsAreSplitAndCutToTheirWidth) {
  // Only CR LF splits, an empty line between two is kept, and a lone LF stays inside its line.
  EXPECT_EQ(SplitNiceLines("one\r\n\r\ntwo\nstill two"), (std::vector<std::string>{"one", "", "two\nstill two"}));
  struct Case {
    const char* line;
    int width;
    const char* fitted;
  };
  // At 34 pixels "Play..." would need 35, so only three letters remain. Below 20 not even one
  // letter and the dots fit, which gives an empty string. "Sö" is three bytes, 15 pixels.
  for (Case c : {Case{"Playing", 35, "Playing"}, Case{"Playing", 34, "Pla..."}, Case{"Playing", 20, "P..."},
                 Case{"Playing", 19, ""}, Case{"Sö", 20, "Sö"}, Case{"Söng", 24, "S..."}})
    EXPECT_EQ(FitWithEllipsis(c.line, c.width, FivePerByte), c.fitted) << c.line << " in " << c.width;
}

TEST(NiceControlLogic, CheckTextsWrapIntoTwoLines) {
  struct Case {
    const char* text;
    int width;
    const char* first;
    const char* second;
  };
  // When the rest does not fit on the second line it ends in "...". A single word wider than the
  // width stays whole on the first line.
  for (Case c : {Case{"Stay on top", 60, "Stay on top", ""}, Case{"Stay on top", 40, "Stay on", "top"},
                 Case{"Stay on top", 30, "Stay", "on top"}, Case{"Stay on top always", 30, "Stay", "on ..."},
                 Case{"Unbreakable", 20, "Unbreakable", ""}})
    EXPECT_EQ(WrapNiceCheckText(c.text, c.width, FivePerByte), (std::pair<std::string, std::string>{c.first, c.second}))
        << c.text << " in " << c.width;
}

TEST(NiceControlLogic, MenuBarItemsAndTheOneUnderThePointer) {
  // Each linked item's box starts where the last one ended and is its width plus 11 wide: 5 + 30 +
  // 11 = 46, then 45 + 20 + 11 = 76. The text sits 5 in, end is the box's right minus one, and a
  // height of 18 gives top 1 and bottom 17.
  const std::vector<TNiceBarItem> items = LayoutNiceMenuBar({{true, 30}, {false, 0}, {true, 20}}, 18);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].box, (TRect{5, 1, 46, 17}));
  EXPECT_EQ(items[0].textX, 10);
  EXPECT_EQ(items[0].end, 45);
  EXPECT_EQ(items[1].end, 45) << "an item without a link ends where the last one did";
  EXPECT_EQ(items[2].box, (TRect{45, 1, 76, 17}));
  EXPECT_EQ(items[2].end, 75);
  // A point left of the first box counts as that box, and each end is inclusive, so 45 is item 0
  // and 46 is item 2.
  EXPECT_EQ(NiceMenuBarItemAt(items, 0), 0);
  EXPECT_EQ(NiceMenuBarItemAt(items, 45), 0);
  EXPECT_EQ(NiceMenuBarItemAt(items, 46), 2);
  EXPECT_EQ(NiceMenuBarItemAt(items, 76), -1);
}

TEST(NiceControlLogic, TabsLineUpOverlapCentreAndAnswerThePointer) {
  const std::vector<int> widths{30, 40, 20};
  // Starting at 4, each tab begins 5 pixels before the last one's right: 34 - 5 = 29 and 69 - 5 =
  // 64.
  EXPECT_EQ(LayoutNiceTabs(widths, 4, 5, false, 200), (std::vector<TNiceTabSpan>{{4, 34}, {29, 69}, {64, 84}}));
  // Centred in 200: the row of 80 moves by (200 - 4 - 80) / 2 = 58.
  const std::vector<TNiceTabSpan> centred = LayoutNiceTabs(widths, 4, 5, true, 200);
  EXPECT_EQ(centred.front(), (TNiceTabSpan{62, 92}));
  EXPECT_EQ(NiceTabAt(centred, 62), 0);
  EXPECT_EQ(NiceTabAt(centred, 90), 1) << "where tabs overlap, the last one";
  EXPECT_EQ(NiceTabAt(centred, 142), 2) << "ends included";
  EXPECT_EQ(NiceTabAt(centred, 143), -1);
  EXPECT_TRUE(LayoutNiceTabs({}, 0, 0, true, 100).empty());
}
