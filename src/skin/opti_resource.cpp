/*
 * Reads a skin package's interface.xml and decodes the BMP named by each IMAGE element, then
 * serves checked rectangles, bitmap fonts and drawing from them. Load empties everything again on
 * any failure. Images of the same file share one decoded bitmap, which may carry a double-density
 * twin, and all of them stay within one pixel budget. GetArea turns an "image.area" reference into
 * a rectangle, GetFont measures glyphs from such a rectangle, and the static Draw helpers put
 * areas and glyphs onto a canvas. Areas keep raw pointers to bitmaps held by the loaded images.
 */
#include "skin/opti_resource.h"

#include "core/error.h"
#include "core/stream.h"
#include "core/text_util.h"
#include "skin/alpha_image.h"

namespace zv {

TPoint ParsePair(std::string_view text) {
  size_t comma = text.find(',');
  if (comma == std::string_view::npos)
    return TPoint{};
  std::optional<int32_t> x = StrToIntStrict(text.substr(0, comma)), y = StrToIntStrict(text.substr(comma + 1));
  return x && y ? TPoint{*x, *y} : TPoint{};
}

void TOptiResource::Load(TStreamPack& pack) {
  // A refused skin keeps nothing of what it decoded.
  try {
    LoadImages(pack);
  } catch (...) {
    Clear();
    throw;
  }
}

void TOptiResource::LoadImages(TStreamPack& pack) {
  Clear();
  std::unique_ptr<TStream> xml = pack.Open("interface.xml");
  std::string text = xml ? ReadRest(*xml) : std::string();
  xml.reset();
  if (text.empty())
    throw EZvError("The skin has no interface.xml", "TOptiResource.Load");
  doc_.LoadFromString(text);
  if (!doc_.Root())
    throw EZvError("The skin's interface.xml has no root element", "TOptiResource.Load");
  // Maps file name to bitmap for the files this Load decodes. A later image of a known file reuses
  // the entry, so its pixels count only once.
  std::vector<std::pair<std::string, std::shared_ptr<const TBitmap32>>> decoded;
  int64_t pixels = 0; // decoded so far, held to kMaxPixels
  for (const auto& child : doc_.Root()->Children()) {
    if (!SameText(child->Name(), "IMAGE"))
      continue;
    std::string file = child->GetAttr("file");
    auto image = std::make_unique<TOptiImage>();
    for (const auto& [name, bitmap] : decoded)
      if (name == file)
        image->Bitmap = bitmap;
    if (!image->Bitmap) {
      std::shared_ptr<const TBitmap32> ahead = decodedAhead ? decodedAhead(file) : nullptr;
      std::optional<TBitmap32> bmp;
      if (!ahead) {
        std::unique_ptr<TStream> s = pack.Open(file);
        bmp = s ? ReadBmp(ReadRest(*s)) : std::nullopt;
        if (!bmp)
          throw EZvError("The skin's bitmap \"" + file + "\" is missing or not a BMP file", "TOptiResource.Load");
      }
      const TBitmap32& got = ahead ? *ahead : *bmp;
      pixels += static_cast<int64_t>(got.Width()) * got.Height();
      // The budget is checked after adding, so the bitmap that crosses it fails the load. With
      // kMaxPixels at 67,108,864, four 4096 x 4096 sheets (16,777,216 each) fit exactly, and a
      // fifth non-empty bitmap fails.
      if (pixels > kMaxPixels)
        throw EZvError("The skin's bitmaps hold more than " + std::to_string(kMaxPixels >> 20) + " million pixels",
                       "TOptiResource.Load");
      // The same art at twice the size, for screens of twice the density ("mix@2x.bmp").
      const size_t dot = file.rfind('.');
      const std::string twinName =
          dot == std::string::npos ? file + "@2x" : file.substr(0, dot) + "@2x" + file.substr(dot);
      std::string bytes;
      // A twin is looked for only when twins is set. The package member comes first, and twinBytes
      // is asked only when that yields no bytes.
      if (twins) {
        if (std::unique_ptr<TStream> t = pack.Open(twinName))
          bytes = ReadRest(*t);
        if (bytes.empty() && twinBytes)
          bytes = twinBytes(twinName);
      }
      // Unlike the base bitmap, a twin that does not decode or would cross the budget is dropped
      // without error, and the image goes on at single density.
      if (!bytes.empty())
        if (std::optional<TBitmap32> twin = ReadBmp(bytes);
            twin && pixels + static_cast<int64_t>(twin->Width()) * twin->Height() <= kMaxPixels) {
          pixels += static_cast<int64_t>(twin->Width()) * twin->Height();
          if (!bmp)
            bmp = *ahead; // the shared one stays as it was
          bmp->SetTwin(std::make_shared<const TBitmap32>(std::move(*twin)));
        }
      // A bitmap taken from decodedAhead that was given a twin is stored as the copy; otherwise
      // the shared pointer itself is kept.
      image->Bitmap = bmp ? std::make_shared<const TBitmap32>(std::move(*bmp)) : std::move(ahead);
      decoded.emplace_back(file, image->Bitmap);
    }
    image->Id = child->GetAttr("id");
    image->Element = child.get();
    images_.push_back(std::move(image));
  }
}

void TOptiResource::Clear() {
  images_.clear();
  doc_.SetRoot(nullptr);
}

bool TOptiResource::GetArea(std::string_view reference, TOptiArea& area) const {
  // Only the first dot splits: "CP.BtnPlay" looks up image "CP" and area "BtnPlay". A reference
  // without a dot names nothing.
  size_t dot = reference.find('.');
  if (dot == std::string_view::npos)
    return false;
  std::string_view imageId = reference.substr(0, dot), areaId = reference.substr(dot + 1);
  const TOptiImage* image = nullptr;
  for (const auto& i : images_)
    if (SameText(i->Id, imageId))
      image = i.get(); // a later image of the same id hides an earlier one
  if (!image)
    return false;
  const TXMLNode* element = image->Element->FindChildById("AREA", areaId);
  if (!element)
    return false;
  TPoint pos = ParsePair(element->GetAttr("pos")), size = ParsePair(element->GetAttr("size"));
  // An area must lie inside its bitmap.
  const TBitmap32& b = *image->Bitmap;
  // The sums are taken in 64 bits so large pos and size values cannot wrap. On a 100 x 50 bitmap,
  // pos "90,0" with size "20,10" ends at 110 and is refused. Absent pos and size both parse to (0,
  // 0) and give an empty area at the corner.
  if (pos.x < 0 || pos.y < 0 || size.x < 0 || size.y < 0 || static_cast<int64_t>(pos.x) + size.x > b.Width() ||
      static_cast<int64_t>(pos.y) + size.y > b.Height())
    return false;
  TOptiArea found{&b, pos.x, pos.y, pos.x + size.x, pos.y + size.y};
  area = found;
  return true;
}

std::unique_ptr<TOptiFont> TOptiResource::GetFont(std::string_view id) const {
  const TXMLNode* element = Root() ? Root()->FindChildById("FONT", id) : nullptr;
  if (!element)
    return nullptr;
  auto font = std::make_unique<TOptiFont>();
  if (!GetArea(element->GetAttr("img"), font->Area) || font->Area.Height() < 1)
    return nullptr; // no area, or no marker row to measure on
  font->Chars = element->GetAttr("chars");
  const TOptiArea& a = font->Area;
  const int markerRow = a.Bottom - 1;
  uint32_t colour = a.Bitmap->Pixel(a.Left, markerRow);
  int offset = 0;
  // Each character of chars takes the next run of one colour along the area's last row, starting
  // where the previous run ended. A row A A A B B gives the first character offset 0 and width 3,
  // and the second offset 3 and width 2. The glyph rectangles leave out that row. A repeated
  // character keeps its last run, and unlisted characters keep width 0.
  for (unsigned char c : font->Chars) {
    int x = a.Left + offset;
    if (x >= a.Bitmap->Width())
      break; // the scan never leaves the bitmap
    int width = 1;
    while (x + width < a.Bitmap->Width() && a.Bitmap->Pixel(x + width, markerRow) == colour)
      ++width;
    colour = a.Bitmap->Pixel(x + width, markerRow);
    font->Glyphs[c] = TOptiFont::TGlyph{offset, width, TRect{x, a.Top, x + width, a.Bottom - 1}};
    offset += width;
  }
  return font;
}

void TOptiResource::DrawArea(const TOptiArea& area, TBitmap32& canvas, int x, int y) {
  if (area.Bitmap)
    canvas.CopyFrom(*area.Bitmap, area.Rect(), x, y);
}

void TOptiResource::DrawSplit(const TOptiArea& area, TBitmap32& canvas, TRect d, TPoint split) {
  if (!area.Bitmap)
    return;
  for (const TSplitPiece& p : CenterSplitPieces(area.Rect(), split, d))
    canvas.StretchFrom(*area.Bitmap, p.source, p.dest);
}

void TOptiResource::DrawText(const TOptiFont& font, std::string_view text, TBitmap32& canvas, TRect rect) {
  if (!font.Area.Bitmap)
    return;
  int x = rect.left;
  // Glyphs go left to right at their own width and are stretched to the rect's height. Characters
  // of width 0, which include any the font did not list, take no space.
  for (unsigned char c : text) {
    const TOptiFont::TGlyph& g = font.Glyphs[c];
    if (g.width <= 0)
      continue;
    canvas.StretchFrom(*font.Area.Bitmap, g.rect, TRect{x, rect.top, x + g.width, rect.bottom});
    x += g.width;
  }
}

} // namespace zv
