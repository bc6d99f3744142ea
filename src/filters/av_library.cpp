#include "filters/av_library.h"

#include <dlfcn.h>
#include <mutex>
#include <string>

namespace zv {

const TAvLibrary* AvLibrary() {
  static TAvLibrary library;
  static const TAvLibrary* loaded = nullptr;
  static std::once_flag once;
  std::call_once(once, [] {
    const std::string codec = "libavcodec.so." + std::to_string(LIBAVCODEC_VERSION_MAJOR);
    const std::string util = "libavutil.so." + std::to_string(LIBAVUTIL_VERSION_MAJOR);
    // Kept for the rest of the process: the decoders' pictures may outlive any one element.
    void* handles[] = {::dlopen(codec.c_str(), RTLD_NOW | RTLD_LOCAL), ::dlopen(util.c_str(), RTLD_NOW | RTLD_LOCAL)};
    if (!handles[0] || !handles[1])
      return;
    const auto find = [&handles](const char* name) {
      for (void* h : handles)
        if (void* f = ::dlsym(h, name))
          return f;
      return static_cast<void*>(nullptr);
    };
    bool all = true;
#define ZV_AV_RESOLVE(name)                                                                                            \
  library.name = reinterpret_cast<decltype(library.name)>(find(#name));                                                \
  all = all && library.name;
    ZV_AV_FUNCTIONS(ZV_AV_RESOLVE)
#undef ZV_AV_RESOLVE
    if (all)
      loaded = &library;
  });
  return loaded;
}

} // namespace zv
