/*
 * Reads the program's embedded art and turns raw-pixel pictures into images without decoding them.
 * ArtResourceView returns the stored bytes in place when the resource is uncompressed, and
 * otherwise unpacks them into the caller's string. PixelImage checks the header and the exact
 * size, then wraps the pixels. ArtPixels joins the two and copies the image when its bytes live
 * only in its local string.
 */
#include "ui/art_resources.h"

#include "core/byte_order.h"

#include <QFile>
#include <QResource>

namespace zv {

namespace {
constexpr std::string_view kPixelMagic = "ZVPX";
constexpr size_t kPixelHeader = 12;
// Larger than any picture of the program's own.
constexpr uint32_t kMaxPixelSide = 4096;
} // namespace

std::string ArtResourceBytes(const char* name) {
  QFile f(QString(":/art/") + name);
  if (!f.open(QIODevice::ReadOnly))
    return {};
  return f.readAll().toStdString();
}

std::string_view ArtResourceView(const char* name, std::string& kept) {
  const QResource r(QString(":/art/") + name);
  if (r.isValid() && r.compressionAlgorithm() == QResource::NoCompression)
    return std::string_view(reinterpret_cast<const char*>(r.data()), static_cast<size_t>(r.size()));
  kept = ArtResourceBytes(name);
  return kept;
}

QImage PixelImage(std::string_view bytes) {
  if (bytes.size() < kPixelHeader || bytes.substr(0, kPixelMagic.size()) != kPixelMagic)
    return QImage();
  const auto* d = reinterpret_cast<const uint8_t*>(bytes.data());
  const uint32_t width = LE32(d + 4), height = LE32(d + 8);
  // Example: a 16 × 16 picture must be exactly 12 + 16·16·4 = 1036 bytes. The side limit keeps
  // width · height · 4 well inside both size_t and the int that QImage takes.
  if (width == 0 || height == 0 || width > kMaxPixelSide || height > kMaxPixelSide ||
      bytes.size() != kPixelHeader + size_t{width} * height * 4)
    return QImage();
  const QImage view(d + kPixelHeader, static_cast<int>(width), static_cast<int>(height),
                    static_cast<qsizetype>(width) * 4, QImage::Format_ARGB32_Premultiplied);
  // The painter reads whole pixels: bytes that do not start at one are copied.
  return reinterpret_cast<uintptr_t>(d + kPixelHeader) % alignof(uint32_t) == 0 ? view : view.copy();
}

QImage ArtPixels(const char* name) {
  std::string kept;
  QImage image = PixelImage(ArtResourceView(name, kept));
  return kept.empty() ? image : image.copy(); // unpacked bytes go with this function
}

} // namespace zv
