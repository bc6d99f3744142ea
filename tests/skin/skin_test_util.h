#pragma once

#include "core/stream.h"
#include "skin/bitmap32.h"
#include "skin/stream_pack.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace zvtest {

inline constexpr uint32_t kWhite = 0xFFFFFFFFu, kBlack = 0xFF000000u, kRed = 0xFFFF0000u;

// A picture in which each pixel tells where it is: red = x, green = y.
inline zv::TBitmap32 Coordinates(int w, int h) {
  zv::TBitmap32 b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      b.SetPixel(x, y, 0xFF000000u | (static_cast<uint32_t>(x) << 16) | (static_cast<uint32_t>(y) << 8));
  return b;
}
inline int SourceX(uint32_t p) { return static_cast<int>((p >> 16) & 0xFF); }
inline int SourceY(uint32_t p) { return static_cast<int>((p >> 8) & 0xFF); }

// A package held in memory.
class TMapPack : public zv::TStreamPack {
public:
  std::map<std::string, std::string> files;
  std::unique_ptr<zv::TStream> Open(std::string_view name) override {
    auto it = files.find(std::string(name));
    return it == files.end() ? nullptr : std::make_unique<zv::TMemoryStream>(it->second);
  }
};

} // namespace zvtest
