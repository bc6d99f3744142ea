// The program's engine: the module beside the executable, loaded at its first need.
#include "core/app_paths.h"
#include "core/session_log.h"
#include "playback/engine/engine_provider.h"

#include <cstdio>
#include <dlfcn.h>
#include <filesystem>
#include <string>

namespace eng {

const TEngineProvider* EngineProvider() {
  static const TEngineProvider* provider = []() -> const TEngineProvider* {
    // Beside the executable itself (not in the program folder ZELVAR_HOME may name).
    const std::string path = (std::filesystem::path(zv::ExePath()).parent_path() / "zelvar-engine.so").string();
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL); // kept for the process
    if (!module) {
      const char* why = ::dlerror();
      // Possibly before the session log starts: told on the standard error too.
      const std::string text = path + " could not be loaded" + (why ? std::string(": ") + why : std::string());
      std::fprintf(stderr, "Zelvar: %s\n", text.c_str());
      zv::Log("!Engine: " + text);
      return nullptr;
    }
    auto entry = reinterpret_cast<decltype(&zelvar_engine_provider)>(::dlsym(module, "zelvar_engine_provider"));
    return entry ? entry(&zv::SessionLog()) : nullptr;
  }();
  return provider;
}

} // namespace eng
