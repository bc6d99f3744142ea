#include "ui/base_skin.h"

#include "ui/art_resources.h"

#include "core/colour.h"
#include "skin/opti_controls.h"

#include "core/stream.h"
#include "core/text_util.h"
#include "skin/stream_pack.h"

#include <filesystem>
#include <future>
#include <mutex>
#include <optional>
#include <vector>

namespace zv {

namespace {
// A bitmap of the program's own, decoded once for the whole run; a plain one of the size and colour
// given when it cannot be read.
TBitmap32 DecodedResource(const char* name, int width, int height, uint32_t fill) {
  std::string kept;
  std::optional<TBitmap32> b = ReadBmp(ArtResourceView(name, kept));
  return b ? std::move(*b) : TBitmap32(width, height, fill);
}
} // namespace

TBaseSkin::TBaseSkin() { LoadBuiltIn(); }

void TBaseSkin::LoadBuiltIn() {
  // Decoded once and shared by every window that shows the built-in look.
  static const std::shared_ptr<const TBitmap32> kBase = [] {
    TBitmap32 base = DecodedResource("DefaultSkin.bmp", 820, 128, 0xFF808080u);
    // The same art at twice the density, when a screen will draw at it.
    if (DenseScreenPresent())
      if (std::optional<TBitmap32> twin = ReadBmp(ArtResourceBytes("DefaultSkin@2x.bmp")))
        base.SetTwin(std::make_shared<const TBitmap32>(std::move(*twin)));
    return std::make_shared<const TBitmap32>(std::move(base));
  }();
  bitmap_ = kBase;
  fromFile_ = false;
}

bool TBaseSkin::LoadFile(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) // never a FIFO or a device
    return false;
  std::optional<TBitmap32> b;
  try {
    b = ReadBmp(ReadWholeFile(path));
  } catch (const std::exception&) {
    return false;
  }
  if (!b)
    return false;
  bitmap_ = std::make_shared<const TBitmap32>(std::move(*b));
  fromFile_ = true;
  return true;
}

uint32_t TBaseSkin::Colour(int x, int y) const { return ArgbToColor(bitmap_->Pixel(x, y)); }

QColor TBaseSkin::QtColour(int x, int y) const { return QColor::fromRgb(bitmap_->Pixel(x, y)); }

void TBaseSkin::DrawPiece(TBitmap32& canvas, int x, int y, int w, int h, int dx, int dy) const {
  canvas.CopyFrom(*bitmap_, TRect{x, y, x + w, y + h}, dx, dy, KeyArgb());
}

TBitmap32 TBaseSkin::BuiltInBorder() {
  static const TBitmap32 kBorder = DecodedResource("MainBrd.bmp", 24, 53, 0xFFFFFFFFu);
  return kBorder;
}

namespace {
struct TBuiltInPackage {
  TBuiltInPackage() = default;
  TBuiltInPackage(const TBuiltInPackage&) = delete; // `bytes` may point into `kept`
  TBuiltInPackage& operator=(const TBuiltInPackage&) = delete;
  std::string kept;
  std::string_view bytes;
  std::vector<std::pair<std::string, std::shared_ptr<const TBitmap32>>> bitmaps;
};

std::shared_ptr<const TBuiltInPackage> ReadBuiltInPackage() {
  auto p = std::make_shared<TBuiltInPackage>();
  p->bytes = ArtResourceView("DefNewSkin.zvs", p->kept);
  TViewStream stream(p->bytes);
  TPKZIP zip;
  if (!zip.Read(&stream))
    return p; // told when the window builds it
  for (size_t i = 0; i < zip.Entries.size(); ++i) {
    const std::string& name = zip.Entries[i].Name;
    if (!EndsText(".bmp", name))
      continue;
    zip.Extract(i);
    if (std::optional<TBitmap32> b = ReadBmp(zip.Entries[i].Data))
      p->bitmaps.emplace_back(name, std::make_shared<const TBitmap32>(std::move(*b)));
    std::string().swap(zip.Entries[i].Data);
  }
  return p;
}

std::mutex g_builtInLock;
std::shared_future<std::shared_ptr<const TBuiltInPackage>> g_builtIn; // guarded by g_builtInLock

// The one reading of the package: started on a thread of its own, or left for the first use.
std::shared_future<std::shared_ptr<const TBuiltInPackage>> BuiltInReading(std::launch how) {
  std::lock_guard<std::mutex> guard(g_builtInLock);
  if (!g_builtIn.valid())
    g_builtIn = std::async(how, ReadBuiltInPackage).share();
  return g_builtIn;
}

// Kept by g_builtIn for the rest of the run.
const TBuiltInPackage& BuiltIn() { return *BuiltInReading(std::launch::deferred).get(); }
} // namespace

void TBaseSkin::PrepareBuiltInPackage() { BuiltInReading(std::launch::async); }

std::string_view TBaseSkin::BuiltInPackage() { return BuiltIn().bytes; }

std::shared_ptr<const TBitmap32> TBaseSkin::BuiltInPackageBitmap(const std::string& name) {
  for (const auto& [member, bitmap] : BuiltIn().bitmaps)
    if (SameText(member, name))
      return bitmap;
  return nullptr;
}

// Kept apart from the package, so that a start on an ordinary screen never reads it.
std::string TBaseSkin::BuiltInPackageTwin(const std::string& name) {
  return name == "mix@2x.bmp" ? ArtResourceBytes("DefNewSkin@2x.bmp") : std::string();
}

} // namespace zv
