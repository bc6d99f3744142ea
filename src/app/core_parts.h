#pragma once

// What the core's files share among themselves and nobody else needs.
#include "platform/global_keys.h"
#include "playlist/playlist.h"
#include "prefs/module_manager.h"

#include <functional>
#include <memory>
#include <string>

namespace zv {

class TCore;

// High or normal priority for the whole process; an ordinary user may lower it but not raise it.
bool SetProcessPriority(bool high);

// Whether a skin's link may leave the program: an http or https address with a host.
bool IsWebAddress(const std::string& url);

// The process's working folder ("" when it is gone).
std::string CurrentDir();

// The global hot keys as a module; its keys can be let go for a while (the preferences capture
// keys) and taken again.
struct THotKeyModule : TModule {
  using TModule::TModule;
  std::function<std::unique_ptr<TGlobalKeys>()> make;
  std::unique_ptr<TGlobalKeys> keys;
};

// The playlist's view of the program: players over the engine control, commands, the user
// interface and the preferences' file-type table.
std::unique_ptr<IPlaylistHost> MakeCorePlaylistHost(TCore& core);

} // namespace zv
