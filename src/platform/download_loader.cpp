// The program's downloader: the network module beside the executable, loaded at the first download.
#include "core/shared_library.h"
#include "platform/download.h"

#include "core/session_log.h"

namespace zv {

std::unique_ptr<IDownloader> LoadNetworkDownloader() {
  static const auto entry = []() -> decltype(&zelvar_network_downloader) {
    void* module = OpenProgramModule("zelvar-network.so");
    return module ? reinterpret_cast<decltype(&zelvar_network_downloader)>(::dlsym(module, "zelvar_network_downloader"))
                  : nullptr;
  }();
  return std::unique_ptr<IDownloader>(entry ? entry(&SessionLog()) : nullptr);
}

} // namespace zv
