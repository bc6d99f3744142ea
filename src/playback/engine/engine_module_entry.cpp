// The engine module's entry (see engine_provider.h); the rest of the module stays hidden.
#include "core/session_log.h"
#include "playback/engine/engine_provider.h"

extern "C" __attribute__((visibility("default"))) const eng::TEngineProvider*
zelvar_engine_provider(zv::TSessionLog* programLog) {
  zv::UseSessionLog(programLog);
  return &eng::LinkedEngineProvider();
}
