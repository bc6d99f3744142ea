#include "core/shared_library.h"

#include "core/session_log.h"

namespace zv {

void* OpenSharedLibrary(const char* name, std::string* failure) {
  void* handle = ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = ::dlerror();
    const std::string text =
        std::string(name) + " could not be loaded" + (why ? std::string(": ") + why : std::string());
    Log("Library: " + text);
    if (failure)
      *failure = text;
  }
  return handle;
}

} // namespace zv
