// A model-bound skin's window built from a hostile skin: interface.xml and the bitmap its images
// name, packed into a skin archive, loaded, its "Main" window built with every control, painted
// and resized, then freed. The input is the XML, a NUL byte, then the BMP.
#include "mem_file.h"
#include "skin/nice_framework.h"
#include "skin/nice_window.h"

#include <QApplication>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>
#include <zlib.h>

namespace {

// Stored members, as the skins' packer writes them.
std::string StoredZip(const std::vector<std::pair<std::string, std::string>>& members) {
  std::string out, central;
  auto u16 = [](std::string& s, unsigned v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>((v >> 8) & 0xFF));
  };
  auto u32 = [&u16](std::string& s, unsigned long v) {
    u16(s, v & 0xFFFF);
    u16(s, (v >> 16) & 0xFFFF);
  };
  for (const auto& [name, data] : members) {
    const unsigned long crc = crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
    const unsigned long offset = out.size();
    for (std::string* s : {&out, &central}) {
      const bool local = s == &out;
      u32(*s, local ? 0x04034B50 : 0x02014B50);
      if (!local)
        u16(*s, 20);
      for (unsigned v : {10u, 0u, 0u, 0u, 0x21u})
        u16(*s, v);
      u32(*s, crc);
      u32(*s, data.size());
      u32(*s, data.size());
      u16(*s, name.size());
      u16(*s, 0);
      if (!local) {
        for (int i = 0; i < 4; ++i)
          u16(*s, 0);
        u32(*s, 0);
        u32(*s, offset);
      }
      *s += name;
    }
    out += data;
  }
  const unsigned long start = out.size();
  out += central;
  u32(out, 0x06054B50);
  for (int i = 0; i < 2; ++i)
    u16(out, 0);
  u16(out, members.size());
  u16(out, members.size());
  u32(out, central.size());
  u32(out, start);
  u16(out, 0);
  return out;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication app(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* bytes = reinterpret_cast<const char*>(data);
  const void* nul = std::memchr(bytes, 0, size);
  const size_t split = nul ? static_cast<size_t>(static_cast<const char*>(nul) - bytes) : size;
  const std::string zip =
      StoredZip({{"interface.xml", std::string(bytes, split)},
                 {"mix.bmp", split < size ? std::string(bytes + split + 1, size - split - 1) : ""}});
  TMemFile file(reinterpret_cast<const uint8_t*>(zip.data()), zip.size());
  zv::TModelManager models;
  zv::TNICE nice(&models);
  nice.LoadSkinFromFile(file.Name());
  if (!nice.ShowWindow("Main"))
    return 0;
  zv::TSkinForm* form = nice.Form();
  for (QSize s : {QSize(1, 1), QSize(640, 480), QSize(37, 2000)}) {
    form->resize(s);
    (void)form->grab();
  }
  nice.CloseWindow();
  return 0;
}
