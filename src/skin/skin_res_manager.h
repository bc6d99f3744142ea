#pragma once

// The resource table of a model-bound skin: colours, fonts, images with their areas, menus, macros
// and icon sets, read in document order from the skin's interface.xml, with the images taken from
// the skin's package.
#include "prefs/xml_tree.h"
#include "skin/alpha_image.h"
#include "skin/stream_pack.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zv {

class TSkinResManager;

// "a,b": each part that is missing or not a number takes its default.
TPoint ParsePairOr(std::string_view text, TPoint def);

enum class TSkinResKind { Color = 0, Font = 1, Image = 2, Menu = 3, Macros = 4, Icons = 5 };

struct TSkinResource {
  TSkinResource(TSkinResKind k, std::string name) : kind(k), id(std::move(name)) {}
  virtual ~TSkinResource() = default;
  TSkinResKind kind;
  std::string id;
};

struct TSkinResColor : TSkinResource {
  TSkinResColor(std::string name, uint32_t v) : TSkinResource(TSkinResKind::Color, std::move(name)), value(v) {}
  uint32_t value; // 0x00BBGGRR
};

struct TSkinResImage : TSkinResource {
  explicit TSkinResImage(std::string name) : TSkinResource(TSkinResKind::Image, std::move(name)) {}
  std::string file;
  const TAlphaImageContainer* container = nullptr; // shared with an earlier image of the same file
  std::unique_ptr<TAlphaImageContainer> owned;
  std::vector<std::unique_ptr<TNamedImagePack>> packs; // the whole image first
};

struct TSkinResFont : TSkinResource {
  explicit TSkinResFont(std::string name) : TSkinResource(TSkinResKind::Font, std::move(name)) {}
  bool system = false;
  std::string family;
  int size = 8;
  bool bold = false;
  std::string symbols;
  // A pattern font's glyphs, cut from the first cell of its pattern area; none when the pattern
  // names nothing loaded before the font.
  std::unique_ptr<TImagePack> glyphs;
};

// A platform menu item: caption ("-" a separator), the action text, the key text, its submenu.
struct TEntMenuItem {
  std::string caption;
  std::string link;
  std::string keyText;
  std::vector<TEntMenuItem> items;
};

struct TSkinResMenu : TSkinResource {
  explicit TSkinResMenu(std::string name) : TSkinResource(TSkinResKind::Menu, std::move(name)) {}
  std::vector<TEntMenuItem> items;
  std::string backgroundColour; // a colour reference, empty for the platform's
  std::string context;
};

struct TSkinResMacros : TSkinResource {
  explicit TSkinResMacros(std::string name) : TSkinResource(TSkinResKind::Macros, std::move(name)) {}
  std::vector<std::string> commands; // up to nine
};

struct TSkinResIcons : TSkinResource {
  explicit TSkinResIcons(std::string name) : TSkinResource(TSkinResKind::Icons, std::move(name)) {}
  std::vector<std::pair<std::string, const TAlphaImage*>> icons; // (link, image)
};

class TSkinResManager {
public:
  // Menu captions are the language texts of their links, by this lookup.
  explicit TSkinResManager(std::function<std::string(std::string_view)> language = nullptr);

  // The sixteen standard colours, then each resource element of the document in order; images
  // come from the package. A resource whose reading fails keeps what was made before the failure.
  void Load(const TXMLNode& root, TStreamPack& package);
  void Clear() { resources_.clear(); }
  const std::vector<std::unique_ptr<TSkinResource>>& Resources() const { return resources_; }

  // The first resource of the kind with the id, without regard to case.
  const TSkinResource* FindResource(TSkinResKind kind, std::string_view id) const;
  // "#RRGGBB" (red when it does not parse), or a colour resource's id (black when unknown).
  uint32_t ColorOf(std::string_view reference) const;
  // "image.area", or "image" for the whole image; an unknown area gives the whole image, an
  // unknown image none.
  const TNamedImagePack* GetArea(std::string_view reference) const;
  // The icon of an action text: the first icon set that has one, its last pair for the link.
  const TAlphaImage* IconOf(std::string_view link) const;

  // Pattern fonts: each character the glyph of its last place in Symbols (the first glyph when it
  // has none) at its own size, one pixel apart, from the rectangle's top-left corner.
  static void DrawPatternText(const TSkinResFont& font, TBitmap32& canvas, TRect rect, std::string_view text);
  static int PatternTextWidth(const TSkinResFont& font, std::string_view text);
  static int PatternTextHeight(const TSkinResFont& font);

  // "#RRGGBB" as 0x00BBGGRR; none when it does not parse.
  static std::optional<uint32_t> ParseHashColour(std::string_view text);

private:
  void ReadImage(const TXMLNode& e, TStreamPack& package);
  void ReadFont(const TXMLNode& e);
  void ReadMenu(const TXMLNode& e);
  void ReadIcons(const TXMLNode& e);
  std::vector<TEntMenuItem> ReadMenuItems(const TXMLNode& e, int depth) const;

  std::function<std::string(std::string_view)> language_;
  std::vector<std::unique_ptr<TSkinResource>> resources_;
};

} // namespace zv
