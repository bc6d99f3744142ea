// A model-bound skin's window built from a hostile skin: interface.xml and the bitmap its images
// name, packed into a skin archive, loaded, its "Main" window built with every control, painted
// and resized, then freed. The input is the XML, a NUL byte, then the BMP.
#include "mem_file.h"
#include "skin/nice_framework.h"
#include "skin/nice_window.h"
#include "skin/stream_pack.h"

#include <QApplication>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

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
      zv::WriteStoredZip({{"interface.xml", std::string(bytes, split)},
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
