#include "core/shared_library.h"

#include "core/session_log.h"

#include <string>

namespace zv {

void* OpenSharedLibrary(const char* name) {
  void* handle = ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = ::dlerror();
    Log(std::string("Library: ") + name + " could not be loaded" + (why ? std::string(": ") + why : std::string()));
  }
  return handle;
}

} // namespace zv
