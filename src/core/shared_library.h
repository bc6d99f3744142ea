#pragma once

#include <dlfcn.h>
#include <string>

namespace zv {

// A system library the program needs only for some of its work (the sound mixer, the picture
// converter, network checks) is not linked but loaded when first needed: every library linked is
// mapped and relocated at every start. Its functions come in a table:
//
//   #define ZV_FOO_FUNCTIONS(X) X(foo_open) X(foo_close)
//   ZV_LIBRARY_TABLE(TFooApi, FooApi, "libfoo.so.1", ZV_FOO_FUNCTIONS)
//
// declares the table TFooApi and FooApi(), which loads it at its first call. A table with more
// than functions in it declares itself and loads through ZV_LOAD_LIBRARY_TABLE.
#define ZV_DECLARE_LIBRARY_FUNCTION(name) decltype(&::name) name = nullptr;
#define ZV_RESOLVE_LIBRARY_FUNCTION(name)                                                                              \
  all = all && (api.name = reinterpret_cast<decltype(api.name)>(::dlsym(handle, #name)));

// The library (a name with its major version, or a path), loaded once and kept for the process;
// none, and a line in the session log, when it cannot be loaded (its text also in `failure`).
void* OpenSharedLibrary(const char* name, std::string* failure = nullptr);

// A module of the program's own (the engine, the network), beside the executable itself (not in the
// program folder ZELVAR_HOME may name); loaded and told as OpenSharedLibrary does.
void* OpenProgramModule(const char* fileName, std::string* failure = nullptr);

// The table of the library's functions, filled by `resolve(api, handle)`, which tells whether it
// found them all; none when the library or a function is missing. Once for each table.
template <class Api, class Resolve>
const Api* LoadLibraryTable(const char* library, Resolve resolve) {
  static Api api;
  void* handle = OpenSharedLibrary(library);
  return handle && resolve(api, handle) ? &api : nullptr;
}

} // namespace zv

// The table `Api` of the library's functions named by the list macro `FUNCTIONS`.
#define ZV_LOAD_LIBRARY_TABLE(Api, library, FUNCTIONS)                                                                 \
  zv::LoadLibraryTable<Api>(library, [](Api& api, void* handle) {                                                      \
    bool all = true;                                                                                                   \
    FUNCTIONS(ZV_RESOLVE_LIBRARY_FUNCTION)                                                                             \
    return all;                                                                                                        \
  })

// The table `Api` of the library's functions named by `FUNCTIONS`, and `Accessor()`, which loads it
// once, at its first call: none when the library or a function is missing.
#define ZV_LIBRARY_TABLE(Api, Accessor, library, FUNCTIONS)                                                            \
  struct Api {                                                                                                         \
    FUNCTIONS(ZV_DECLARE_LIBRARY_FUNCTION)                                                                             \
  };                                                                                                                   \
  const Api* Accessor() {                                                                                              \
    static const Api* loaded = ZV_LOAD_LIBRARY_TABLE(Api, library, FUNCTIONS);                                         \
    return loaded;                                                                                                     \
  }
