// The program's engine: the module beside the executable, loaded at its first need.
#include "core/session_log.h"
#include "core/shared_library.h"
#include "playback/engine/engine_provider.h"

#include <cstdio>
#include <string>

namespace eng {

const TEngineProvider* EngineProvider() {
  static const TEngineProvider* provider = []() -> const TEngineProvider* {
    std::string failure;
    void* module = zv::OpenProgramModule("zelvar-engine.so", &failure);
    if (!module) {
      // Possibly before the session log starts: told on the standard error too.
      std::fprintf(stderr, "Zelvar: %s\n", failure.c_str());
      return nullptr;
    }
    auto entry = reinterpret_cast<decltype(&zelvar_engine_provider)>(::dlsym(module, "zelvar_engine_provider"));
    return entry ? entry(&zv::SessionLog()) : nullptr;
  }();
  return provider;
}

} // namespace eng
