/*
 * Builds a skin's resources from the children of interface.xml into one list (colours, fonts,
 * menus, images cut into named areas, icon sets and macros) and answers lookups on it. Lookups
 * walk the list in order, matching kind and id with case ignored, so the first matching entry
 * wins. Fonts and icon sets resolve their pictures through GetArea while being read, so the IMAGE
 * they name must come earlier. Images of the same file share one container, and every cell is a
 * region built over it.
 */
#include "skin/skin_res_manager.h"

#include "core/session_log.h"
#include "core/text_util.h"

#include <algorithm>

namespace zv {

namespace {

constexpr uint32_t kRedColour = 0x000000FF; // 0x00BBGGRR
// Menu items at depth 16 and below are dropped, so menus nest at most 16 levels.
constexpr int kMaxMenuDepth = 16;

// The standard colours, which stand before the skin's own: a skin colour of the same id never
// wins a lookup.
const std::pair<const char*, uint32_t> kStandardColours[] = {
    {"Black", 0x000000},  {"Maroon", 0x000080},  {"Green", 0x008000}, {"Olive", 0x008080},
    {"Navy", 0x800000},   {"Purple", 0x800080},  {"Teal", 0x808000},  {"Gray", 0x808080},
    {"Silver", 0xC0C0C0}, {"Red", 0x0000FF},     {"Lime", 0x00FF00},  {"Yellow", 0x00FFFF},
    {"Blue", 0xFF0000},   {"Fuchsia", 0xFF00FF}, {"Aqua", 0xFFFF00},  {"White", 0xFFFFFF},
};

} // namespace

// Each half falls back on its own after trimming: "5" gives (5, def.y), " 3 , x" gives (3, def.y),
// and an empty text gives def.
TPoint ParsePairOr(std::string_view text, TPoint def) {
  const size_t comma = text.find(',');
  const std::string_view a = text.substr(0, comma);
  const std::string_view b = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
  const std::optional<int32_t> x = StrToIntStrict(Trim(a)), y = StrToIntStrict(Trim(b));
  return TPoint{x ? *x : def.x, y ? *y : def.y};
}

namespace {

// A cell wrapped as its Area says: keyed by Mask "Color,<colour>" or by colorkey, then stretched,
// tiled or split around its centre.
std::unique_ptr<TAlphaImage> Wrap(std::unique_ptr<TAlphaImage> cell, const TXMLNode& area, TPoint size,
                                  const TSkinResManager& res) {
  // A colorkey wins over a Mask. The key wrapper goes on first, so a resize wrapper takes the
  // keyed image. Split's centre defaults to half the Size: Size "40,20" centres at (20, 10).
  const std::string mask = area.GetAttr("Mask"), colorKey = area.GetAttr("colorkey");
  const size_t comma = mask.find(',');
  if (!colorKey.empty())
    cell = std::make_unique<TAlphedImage>(nullptr, res.ColorOf(colorKey), std::move(cell));
  else if (comma != std::string::npos && SameText(std::string_view(mask).substr(0, comma), "Color"))
    cell =
        std::make_unique<TAlphedImage>(nullptr, res.ColorOf(std::string_view(mask).substr(comma + 1)), std::move(cell));
  const std::string resize = area.GetAttr("Resize");
  if (SameText(resize, "Stretch"))
    cell = std::make_unique<TStretchedImage>(nullptr, std::move(cell));
  else if (SameText(resize, "Tile"))
    cell = std::make_unique<TTiledImage>(nullptr, std::move(cell));
  else if (SameText(resize, "Split"))
    cell = std::make_unique<TCenterSplitImage>(
        nullptr, ParsePairOr(area.GetAttr("Center"), TPoint{size.x / 2, size.y / 2}), std::move(cell));
  return cell;
}

} // namespace

TSkinResManager::TSkinResManager(std::function<std::string(std::string_view)> language)
    : language_(std::move(language)) {}

// Reads exactly the six hex digits after '#' and ignores what follows, then swaps red and blue
// into 0x00BBGGRR: "#FF8000" reads as 0xFF8000 and is returned as 0x0080FF.
std::optional<uint32_t> TSkinResManager::ParseHashColour(std::string_view text) {
  if (text.size() < 7 || text[0] != '#')
    return std::nullopt;
  uint32_t v = 0;
  for (char ch : text.substr(1, 6)) {
    const int d = ch >= '0' && ch <= '9'   ? ch - '0'
                  : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
                  : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10
                                           : -1;
    if (d < 0)
      return std::nullopt;
    v = v << 4 | static_cast<uint32_t>(d);
  }
  return ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
}

void TSkinResManager::Load(const TXMLNode& root, TStreamPack& package) {
  TLogScope scope("TSkinResManager.Load");
  // Standard colours go first, so FindResource, which returns the first match, finds them before a
  // skin colour of the same name.
  for (const auto& [name, value] : kStandardColours)
    resources_.push_back(std::make_unique<TSkinResColor>(name, value));
  for (const auto& child : root.Children()) {
    const TXMLNode& e = *child;
    const std::string& n = e.Name();
    // Each element is read under its own try. A failure is logged and that element skipped, and
    // what was read before it stays.
    try {
      if (SameText(n, "COLOR"))
        resources_.push_back(
            std::make_unique<TSkinResColor>(e.GetAttr("id"), ParseHashColour(e.GetAttr("RGB")).value_or(kRedColour)));
      else if (SameText(n, "FONT"))
        ReadFont(e);
      else if (SameText(n, "MENU"))
        ReadMenu(e);
      else if (SameText(n, "IMAGE"))
        ReadImage(e, package);
      else if (SameText(n, "ICONS"))
        ReadIcons(e);
      else if (SameText(n, "MACROS")) {
        auto m = std::make_unique<TSkinResMacros>(e.GetAttr("id"));
        // Commands do1 to do9 are kept in number order, and empty or absent ones leave no gap.
        for (int i = 1; i <= 9; ++i)
          if (std::string c = e.GetAttr("do" + std::to_string(i)); !c.empty())
            m->commands.push_back(std::move(c));
        resources_.push_back(std::move(m));
      }
    } catch (const std::exception& ex) {
      Log("!TSkinResManager.Load: " + n + " " + e.GetAttr("id") + ": " + ex.what());
    }
  }
}

void TSkinResManager::ReadImage(const TXMLNode& e, TStreamPack& package) {
  auto image = std::make_unique<TSkinResImage>(e.GetAttr("id"));
  TSkinResImage* r = image.get();
  resources_.push_back(std::move(image)); // kept with what is made before a failure
  r->file = e.GetAttr("file");
  // An earlier image of the same file, case ignored, lends its container, so the file is decoded
  // once.
  for (const auto& other : resources_)
    if (other->kind == TSkinResKind::Image && other.get() != r &&
        SameText(static_cast<const TSkinResImage&>(*other).file, r->file)) {
      r->container = static_cast<const TSkinResImage&>(*other).container;
      break;
    }
  if (!r->container) {
    r->owned = std::make_unique<TAlphaImageContainer>();
    r->container = r->owned.get();
    if (std::unique_ptr<TStream> in = package.Open(r->file)) {
      if (!r->owned->LoadFromBytes(ReadRest(*in))) // the package holds members to its own cap
        return;                                    // not a bitmap: the image has no areas
    }
  }
  if (!r->container)
    return;
  // This unnamed pack is what GetArea returns for a reference without an area part or with an area
  // it does not find.
  r->packs.push_back(std::make_unique<TNamedImagePack>(r->container, std::string()));
  for (const auto& child : e.Children()) {
    const TXMLNode& area = *child;
    if (!SameText(area.Name(), "Area"))
      continue;
    auto pack = std::make_unique<TNamedImagePack>(r->container, area.GetAttr("id"));
    pack->Clear();
    // Missing or bad attributes fall back per half: Repeat 1 x 1, Size 10 x 10, Pos 0, 0.
    const TPoint repeat = ParsePairOr(area.GetAttr("Repeat"), TPoint{1, 1});
    const TPoint size = ParsePairOr(area.GetAttr("Size"), TPoint{10, 10});
    std::vector<TRect> cells = AreaCells(ParsePairOr(area.GetAttr("Pos"), TPoint{0, 0}), size, repeat.x, repeat.y);
    // Split "Underline" replaces the grid with the cells CutGlyphs finds in the whole container.
    if (SameText(area.GetAttr("Split"), "Underline"))
      cells = CutGlyphs(*r->container);
    for (const TRect& cell : cells)
      pack->Add(Wrap(std::make_unique<TAlphaImageRegion>(r->container, cell), area, size, *this));
    r->packs.push_back(std::move(pack));
  }
}

void TSkinResManager::ReadFont(const TXMLNode& e) {
  auto font = std::make_unique<TSkinResFont>(e.GetAttr("id"));
  font->system = SameText(e.GetAttr("Type"), "System");
  font->family = e.GetAttr("Family");
  // A missing or non-integer Size gives 8, and only Style "Bold" sets bold.
  const std::optional<int32_t> size = StrToIntStrict(Trim(e.GetAttr("Size")));
  font->size = size ? *size : 8;
  font->bold = SameText(e.GetAttr("Style"), "Bold");
  font->symbols = e.GetAttr("Symbols");
  if (!font->system)
    if (const TNamedImagePack* pattern = GetArea(e.GetAttr("Pattern")); pattern && pattern->Count() > 0) {
      const TAlphaImage& cell = pattern->Image(0);
      font->glyphs = std::make_unique<TImagePack>(&cell);
      font->glyphs->Clear();
      for (const TRect& g : CutGlyphs(cell))
        font->glyphs->Add(std::make_unique<TAlphaImageRegion>(&cell, g));
    }
  resources_.push_back(std::move(font));
}

std::vector<TEntMenuItem> TSkinResManager::ReadMenuItems(const TXMLNode& e, int depth) const {
  std::vector<TEntMenuItem> items;
  if (depth >= kMaxMenuDepth)
    return items;
  for (const auto& child : e.Children()) {
    // Every child becomes an item, whatever its element name. One without Link is captioned "-";
    // one with a Link takes the language text of the link, or "<link>" when there is no language
    // function.
    TEntMenuItem item;
    item.caption = "-";
    item.link = child->GetAttr("Link");
    if (!item.link.empty())
      item.caption = language_ ? language_(item.link) : "<" + item.link + ">";
    item.items = ReadMenuItems(*child, depth + 1);
    items.push_back(std::move(item));
  }
  return items;
}

void TSkinResManager::ReadMenu(const TXMLNode& e) {
  auto menu = std::make_unique<TSkinResMenu>(e.GetAttr("id"));
  menu->backgroundColour = e.GetAttr("BGColor");
  menu->items = ReadMenuItems(e, 0);
  resources_.push_back(std::move(menu));
}

void TSkinResManager::ReadIcons(const TXMLNode& e) {
  auto icons = std::make_unique<TSkinResIcons>(e.GetAttr("id"));
  // The source area is resolved once, before the icons. Without it no icon is kept, yet the empty
  // set is still stored.
  const TNamedImagePack* source = GetArea(e.GetAttr("src"));
  for (const auto& child : e.Children()) {
    const std::string link = child->GetAttr("link");
    if (!SameText(child->Name(), "ICON") || link.empty() || !source)
      continue;
    // A missing or bad Ofs takes cell 0.
    const std::optional<int32_t> offset = StrToIntStrict(Trim(child->GetAttr("Ofs")));
    icons->icons.emplace_back(link, &source->Image(offset ? *offset : 0));
  }
  resources_.push_back(std::move(icons));
}

const TSkinResource* TSkinResManager::FindResource(TSkinResKind kind, std::string_view id) const {
  for (const auto& r : resources_)
    if (r->kind == kind && SameText(r->id, id))
      return r.get();
  return nullptr;
}

// A "#" reference is parsed directly and falls back to red. A name not found gives 0, which is
// black.
uint32_t TSkinResManager::ColorOf(std::string_view reference) const {
  if (!reference.empty() && reference[0] == '#')
    return ParseHashColour(reference).value_or(kRedColour);
  const auto* c = static_cast<const TSkinResColor*>(FindResource(TSkinResKind::Color, reference));
  return c ? c->value : 0;
}

const TNamedImagePack* TSkinResManager::GetArea(std::string_view reference) const {
  const size_t dot = reference.find('.');
  // With no dot, the whole reference is the image id and the first, unnamed pack comes back; an
  // unknown area name falls back to it too.
  const auto* image = static_cast<const TSkinResImage*>(FindResource(TSkinResKind::Image, reference.substr(0, dot)));
  if (!image || image->packs.empty())
    return nullptr;
  if (dot != std::string_view::npos)
    for (const auto& pack : image->packs)
      if (!pack->id.empty() && SameText(pack->id, reference.substr(dot + 1)))
        return pack.get();
  return image->packs.front().get();
}

const TAlphaImage* TSkinResManager::IconOf(std::string_view link) const {
  // Icon sets are searched in resource order, and inside a set the last icon for a link wins.
  for (const auto& r : resources_) {
    if (r->kind != TSkinResKind::Icons)
      continue;
    const auto& icons = static_cast<const TSkinResIcons&>(*r).icons;
    for (auto it = icons.rbegin(); it != icons.rend(); ++it)
      if (SameText(it->first, link))
        return it->second;
  }
  return nullptr;
}

namespace {
const TAlphaImage* GlyphOf(const TSkinResFont& font, char c) {
  // The last occurrence of c in symbols picks the cell, and a character not there draws as cell 0.
  // Callers must have checked that glyphs is set.
  const size_t at = font.symbols.rfind(c);
  return &font.glyphs->Image(at == std::string::npos ? 0 : static_cast<int>(at));
}
} // namespace

void TSkinResManager::DrawPatternText(const TSkinResFont& font, TBitmap32& canvas, TRect rect, std::string_view text) {
  if (!font.glyphs)
    return;
  int x = rect.left;
  // Glyphs are placed one pixel apart. Drawing stops once x reaches rect.right, though the last
  // glyph drawn may reach past it.
  for (char c : text) {
    if (x >= rect.right)
      break;
    const TAlphaImage* g = GlyphOf(font, c);
    DrawImage(*g, canvas, TRect{x, rect.top, x + g->Width(), rect.top + g->Height()});
    x += g->Width() + 1;
  }
}

int TSkinResManager::PatternTextWidth(const TSkinResFont& font, std::string_view text) {
  if (!font.glyphs || text.empty())
    return 0;
  // Starting at -1 leaves out the gap after the last glyph: widths 5 and 5 give -1 + 6 + 6 = 11.
  // The sum is kept in 64 bits and clamped to 2^30.
  int64_t width = -1;
  for (char c : text)
    width += GlyphOf(font, c)->Width() + 1;
  return static_cast<int>(std::min<int64_t>(width, 1 << 30));
}

int TSkinResManager::PatternTextHeight(const TSkinResFont& font) {
  // Takes the first glyph's height less 2, never below 0: a 12-pixel cell gives 10.
  return font.glyphs ? std::max(font.glyphs->Image(0).Height() - 2, 0) : 0;
}

} // namespace zv
