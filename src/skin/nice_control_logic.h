#pragma once

// How the model-bound skins' text controls fit their texts and how a menu bar lays out its items,
// kept apart from the widgets. Widths come from a measuring function, so the rules serve platform
// fonts and the skins' pattern fonts alike.
#include "skin/bitmap32.h"

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zv {

using TTextMeasure = std::function<int(std::string_view)>;

// The text's lines, split at CR LF.
std::vector<std::string> SplitNiceLines(std::string_view text);

// A line as it fits `width`: whole, or its longest beginning that fits with "..." appended, or
// nothing when not even one character does. Characters are never split.
std::string FitWithEllipsis(std::string_view line, int width, const TTextMeasure& measure);

// A check box's text in at most two lines: words move from the end of the first line to the front
// of the second, one at a time, until the first fits (or no blank is left to break at); a second
// line that is too wide is cut with "...".
std::pair<std::string, std::string> WrapNiceCheckText(std::string_view text, int width, const TTextMeasure& measure);

// A menu bar's items laid out from x = 0: an item with a link takes its text's width + 10 and is
// drawn in `box` with its text at `textX`; `end` is where the item ends (items without a link end
// where the last one did).
struct TNiceBarItem {
  bool linked = false;
  TRect box;
  int textX = 0;
  int end = 0;
};
std::vector<TNiceBarItem> LayoutNiceMenuBar(const std::vector<std::pair<bool, int>>& linkedAndWidth, int height);
// The item under the pointer: the first whose end is at or beyond it; -1 past them all.
int NiceMenuBarItemAt(const std::vector<TNiceBarItem>& items, int x);

// A row of tabs: the first starts at `margin` (0 for TABS2), each next one at the previous one's
// right end less `overStep`; each is its image's width plus its caption's. Centred, the row moves
// by (width - margin - its length) / 2.
struct TNiceTabSpan {
  int left = 0, right = 0;
  friend bool operator==(const TNiceTabSpan&, const TNiceTabSpan&) = default;
};
std::vector<TNiceTabSpan> LayoutNiceTabs(const std::vector<int>& tabWidths, int margin, int overStep, bool centred,
                                         int controlWidth);
// The tab under the pointer: the last whose span, ends included, holds it; -1 for none.
int NiceTabAt(const std::vector<TNiceTabSpan>& tabs, int x);

} // namespace zv
