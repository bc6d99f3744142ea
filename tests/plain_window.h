#pragma once

#include "ui/main_window.h"

namespace zvtest {

// A main window reading the preferences given and nothing else, in the plain look the window
// tests and benches measure.
inline void UsePlainLook(zv::TfrMain& window, zv::IPrefs& prefs) {
  zv::TMainContext ctx;
  ctx.prefs = &prefs;
  window.SetContext(ctx);
  window.ApplySkin(" <XP.Blue> ");
}

} // namespace zvtest
