/*
 * Fits lines of text to a pixel width and lays out menu-bar items and tab rows, with every width
 * coming from the caller's measuring function. FitWithEllipsis trims a line at UTF-8 character
 * boundaries, and WrapNiceCheckText uses it to cut an over-wide second line. Each layout function
 * has a hit-test partner that reads only the spans the layout produced, so the two must be fed the
 * same vector.
 */
#include "skin/nice_control_logic.h"

namespace zv {

namespace {

// Lines are first cut to this many bytes, which bounds the measuring and the prefix search.
constexpr size_t kMaxFittedLine = 4096;

// The byte lengths of the line's beginnings that end between two characters, longest first.
std::vector<size_t> CharacterEnds(std::string_view s) {
  std::vector<size_t> ends;
  // A byte of the form 10xxxxxx continues a UTF-8 character, so a boundary falls before every
  // other byte and at the very end; the empty prefix is never listed.
  for (size_t i = 1; i <= s.size(); ++i)
    if (i == s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80)
      ends.push_back(i);
  return {ends.rbegin(), ends.rend()};
}

} // namespace

std::vector<std::string> SplitNiceLines(std::string_view text) {
  std::vector<std::string> lines;
  for (;;) {
    // A text without CR LF gives one line, an empty text gives one empty line, and a trailing CR
    // LF gives a trailing empty line.
    const size_t at = text.find("\r\n");
    lines.emplace_back(text.substr(0, at));
    if (at == std::string_view::npos)
      return lines;
    text.remove_prefix(at + 2);
  }
}

std::string FitWithEllipsis(std::string_view line, int width, const TTextMeasure& measure) {
  line = line.substr(0, kMaxFittedLine);
  if (measure(line) <= width)
    return std::string(line);
  // Tries prefixes from longest to shortest; the first whose "..." form fits wins, so an empty
  // result means not even one character fits.
  for (size_t end : CharacterEnds(line))
    if (std::string cut = std::string(line.substr(0, end)) + "..."; measure(cut) <= width)
      return cut;
  return {};
}

std::pair<std::string, std::string> WrapNiceCheckText(std::string_view text, int width, const TTextMeasure& measure) {
  std::string first(text.substr(0, kMaxFittedLine)), second;
  while (measure(first) > width && first.size() >= 2) {
    // Searching from size - 2 skips a blank in the last position; a blank at index 0 empties the
    // first line. Example: "ab cd" too wide moves "cd" and leaves "ab".
    const size_t blank = first.rfind(' ', first.size() - 2); // the last blank before the final character
    if (blank == std::string::npos)
      break; // nothing left to move
    second = first.substr(blank + 1) + (second.empty() ? "" : " " + second);
    first.erase(blank);
  }
  if (!second.empty() && measure(second) > width)
    second = FitWithEllipsis(second, width, measure);
  return {first, second};
}

std::vector<TNiceBarItem> LayoutNiceMenuBar(const std::vector<std::pair<bool, int>>& items, int height) {
  std::vector<TNiceBarItem> out;
  int x = 0;
  for (const auto& [linked, textWidth] : items) {
    TNiceBarItem item;
    item.linked = linked;
    if (linked) {
      // Example, height 20, items (linked, 30), (unlinked), (linked, 20): boxes {5,1,46,19} and
      // {45,1,76,19}, text at 10 and 50, ends 45, 45 and 75.
      item.box = TRect{x + 5, 1, x + textWidth + 16, height - 1};
      item.textX = x + 10;
      x += textWidth + 10;
    }
    item.end = x + 5;
    out.push_back(item);
  }
  return out;
}

int NiceMenuBarItemAt(const std::vector<TNiceBarItem>& items, int x) {
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i].end >= x)
      return static_cast<int>(i);
  return -1;
}

std::vector<TNiceTabSpan> LayoutNiceTabs(const std::vector<int>& widths, int margin, int overStep, bool centred,
                                         int controlWidth) {
  std::vector<TNiceTabSpan> tabs;
  int x = margin;
  for (int w : widths) {
    tabs.push_back(TNiceTabSpan{x, x + w});
    // Tabs overlap by overStep. Example, margin 4, widths 50 and 50, overStep 2: spans {4,54} and
    // {52,102}.
    x = x + w - overStep;
  }
  if (centred && !tabs.empty()) {
    // With the example above and controlWidth 200, the row is 98 long and moves by (200 - 4 - 98)
    // / 2 = 49.
    const int shift = (controlWidth - margin - (tabs.back().right - tabs.front().left)) / 2;
    for (TNiceTabSpan& t : tabs)
      t = TNiceTabSpan{t.left + shift, t.right + shift};
  }
  return tabs;
}

int NiceTabAt(const std::vector<TNiceTabSpan>& tabs, int x) {
  // Scans from the last tab, so where tabs overlap the later one wins.
  for (size_t i = tabs.size(); i-- > 0;)
    if (x >= tabs[i].left && x <= tabs[i].right)
      return static_cast<int>(i);
  return -1;
}

} // namespace zv
