#include "playback/engine/engine_provider.h"

namespace eng {

// Tests and tools link the engine.
const TEngineProvider* EngineProvider() { return &LinkedEngineProvider(); }

} // namespace eng
