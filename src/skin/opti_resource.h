#pragma once

#include "core/system_helper.h"
#include "prefs/xml_tree.h"
#include "skin/bitmap32.h"
#include "skin/stream_pack.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zv {

// A rectangle of a skin bitmap. No bitmap means no image.
struct TOptiArea {
  const TBitmap32* Bitmap = nullptr;
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  TRect Rect() const { return TRect{Left, Top, Right, Bottom}; }
};

// "12,40"; (0, 0) when there is no comma or either half is not a decimal integer.
TPoint ParsePair(std::string_view text);

// A bitmap font: one area whose last row marks each glyph with a run of its own colour.
struct TOptiFont {
  struct TGlyph {
    int offset = 0, width = 0;
    TRect rect;
  };
  TOptiArea Area;
  std::string Chars;
  std::array<TGlyph, 256> Glyphs{};
};

struct TOptiImage {
  // Images of the same file share its bitmap, decoded once.
  std::shared_ptr<const TBitmap32> Bitmap;
  std::string Id;
  const TXMLNode* Element = nullptr;
};

// A skin's parsed interface.xml and the bitmaps it names.
class TOptiResource {
public:
  // Pixels of all the bitmaps a skin may decode together (a skin's sheets hold a few million;
  // one 16384 x 16384 bitmap would take a gigabyte).
  static constexpr int64_t kMaxPixels = int64_t{64} << 20;

  // Raises EZvError when interface.xml is missing or empty, or a bitmap is missing or not a BMP,
  // or the bitmaps are larger than kMaxPixels together; a refused skin keeps nothing.
  void Load(TStreamPack& pack);
  void Clear();
  // Whether Load also takes each bitmap's twin of twice the size ("mix@2x.bmp" beside "mix.bmp"),
  // for screens of twice the density; without such a screen they are not decoded. A package held
  // in memory may keep its twins elsewhere: `twinBytes` gives a twin's bytes by its name.
  bool twins = false;
  std::function<std::string(const std::string& name)> twinBytes;
  // Bitmaps decoded ahead (the program's own package, while the rest of it starts), by file
  // name; null for a file decoded here.
  std::function<std::shared_ptr<const TBitmap32>(const std::string& file)> decodedAhead;
  const TXMLNode* Root() const { return doc_.Root(); }

  // "CP.BtnPlay"; leaves `area` as it was when the reference names nothing inside a bitmap.
  bool GetArea(std::string_view reference, TOptiArea& area) const;
  std::unique_ptr<TOptiFont> GetFont(std::string_view id) const;

  static void DrawArea(const TOptiArea& area, TBitmap32& canvas, int x, int y);
  static void DrawSplit(const TOptiArea& area, TBitmap32& canvas, TRect dest, TPoint split);
  static void DrawText(const TOptiFont& font, std::string_view text, TBitmap32& canvas, TRect rect);

private:
  void LoadImages(TStreamPack& pack);

  TXMLTree doc_;
  std::vector<std::unique_ptr<TOptiImage>> images_;
};

} // namespace zv
