/*
 * Loads shared libraries with dlopen. RTLD_NOW makes a missing symbol fail the load itself, and
 * RTLD_LOCAL keeps the library's symbols out of the global namespace. A failure is logged with
 * dlerror's reason and also copied to the caller when asked for. OpenProgramModule resolves its
 * file name against the executable's own folder.
 */
#include "core/shared_library.h"

#include "core/app_paths.h"
#include "core/session_log.h"

#include <filesystem>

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

void* OpenProgramModule(const char* fileName, std::string* failure) {
  // The path comes from ExePath's parent folder joined with fileName.
  const std::string path = (std::filesystem::path(ExePath()).parent_path() / fileName).string();
  return OpenSharedLibrary(path.c_str(), failure);
}

} // namespace zv
