#pragma once

#include "playback/engine/engine.h"

#include <memory>

namespace zv {
class IMediaDetector;
class TSessionLog;
} // namespace zv

namespace eng {

// The GStreamer engine as the rest of the program reaches it. Tests and tools link it; the program
// keeps it in a module of its own (zelvar-engine.so beside the executable) and loads it when it is
// first needed, so that a start with nothing to play neither maps nor relocates GStreamer's
// libraries.
struct TEngineProvider {
  // An engine; GStreamer starts at its first call that needs it.
  std::unique_ptr<IEngine> (*makeEngine)();
  // Starts GStreamer now (its registry read, the program's own elements registered).
  void (*startGStreamer)();
  // The media detector over GStreamer, shared by every reader.
  zv::IMediaDetector* (*mediaDetector)();
};

// The linked engine's provider.
const TEngineProvider& LinkedEngineProvider();

// The program's provider: the linked one in tests and tools, the loaded module's in the program;
// none when the module cannot be loaded (told in the session log).
const TEngineProvider* EngineProvider();

} // namespace eng

// The module's one entry: the provider, after the module's log has been pointed at the program's.
extern "C" const eng::TEngineProvider* zelvar_engine_provider(zv::TSessionLog* programLog);
