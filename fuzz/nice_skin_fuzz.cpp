// A model-bound skin's resources: interface.xml with colours, fonts, images and their areas, menus
// and icon sets, and the bitmap every IMAGE element names; then every cell of every area and every
// font drawn, and the window shapes the cells make. The input is the XML, a NUL byte, then the BMP.
#include "skin/skin_res_manager.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace {
class TFuzzPack : public zv::TStreamPack {
public:
  explicit TFuzzPack(std::string bmp) : bmp_(std::move(bmp)) {}
  std::unique_ptr<zv::TStream> Open(std::string_view) override { return std::make_unique<zv::TMemoryStream>(bmp_); }

private:
  std::string bmp_;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* bytes = reinterpret_cast<const char*>(data);
  const void* nul = std::memchr(bytes, 0, size);
  const size_t split = nul ? static_cast<size_t>(static_cast<const char*>(nul) - bytes) : size;
  TFuzzPack pack(split < size ? std::string(bytes + split + 1, size - split - 1) : "");
  zv::TXMLTree doc;
  try {
    doc.LoadFromString(std::string_view(bytes, split));
  } catch (const std::exception&) {
    return 0;
  }
  if (!doc.Root())
    return 0;
  zv::TSkinResManager res;
  res.Load(*doc.Root(), pack);
  zv::TBitmap32 canvas(64, 48);
  int drawn = 0;
  for (const auto& r : res.Resources()) {
    if (r->kind == zv::TSkinResKind::Image)
      for (const auto& p : static_cast<const zv::TSkinResImage&>(*r).packs)
        for (int i = 0; i <= p->Count() && drawn < 256; ++i, ++drawn) { // one past the end: the error image
          const zv::TAlphaImage& image = p->Image(i);
          zv::DrawImage(image, canvas, zv::TRect{-5, 3, 40 + i % 30, 30 + i % 17});
          image.Draw(zv::TRect{10, 10, 11, 60}, canvas, zv::TRect{-2, -2, 7, 9});
          (void)image.CreateRegion(zv::TRect{0, 0, 20 + i % 9, 12});
        }
    if (r->kind == zv::TSkinResKind::Font) {
      const auto& font = static_cast<const zv::TSkinResFont&>(*r);
      zv::TSkinResManager::DrawPatternText(font, canvas, zv::TRect{-3, 0, 60, 20}, font.symbols + "0:9x");
      (void)zv::TSkinResManager::PatternTextWidth(font, font.symbols);
    }
  }
  (void)res.ColorOf("#12ab9Z");
  (void)res.IconOf("Player.Play");
  return 0;
}
