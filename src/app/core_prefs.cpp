// The preferences: the dialog, what its pages act on, saving, and the user's folder. It shows the
// preferences dialog, so it includes ui/.
#include "app/core.h"
#include "app/core_parts.h"

#include "app/executor.h"
#include "core/app_paths.h"
#include "core/atomic_file.h"
#include "core/format.h"
#include "core/session_log.h"
#include "platform/win_irc.h"
#include "platform/winamp_bridge.h"
#include "playback/direct_show_helper.h"
#include "playback/player.h"
#include "playback/sound_out.h"
#include "prefs/assoc_store.h"
#include "prefs/media_store.h"
#include "prefs/prefs_setup.h"
#include "prefs/store_folder.h"
#include "subtitles/subtitle_model.h"
#include "ui/config_dialog.h"
#include "ui/filter_properties.h"
#include "ui/main_window.h"

#include <QCoreApplication>
#include <filesystem>
#include <set>
#include <unistd.h>

namespace zv {
namespace fs = std::filesystem;

// ---------------------------------------------------------------------------------------------
// Preferences

std::string TCore::ExeDir() const { return zv::ExeDir(); }

// The folders go into a set, so a folder that is both the program's and the preferences' is
// scanned once. A line is logged only for a folder where leftover temporary store files were
// removed.
void TCore::RemoveStaleSaves() {
  // Every folder the stores can live in; the preferences that choose among them are not read yet.
  std::set<std::string> dirs = {ExeDir(), fs::path(PrimaryPrefsPath()).parent_path().string() + "/"};
  // An empty user folder is left out rather than scanned.
  if (!UserZelvarDir().empty())
    dirs.insert(UserZelvarDir());
  dirs.insert(CommonZelvarDir());
  for (const std::string& dir : dirs)
    if (int n = RemoveStaleTemporaryFiles(dir, StoreFileNames()))
      Log(Format("Core: removed %d unfinished save(s) in %s", n, dir));
}

void TCore::LoadPrefs() { LoadPrefsDocument(document_); }

// Only one dialog exists at a time. While config_ points at it, a second call just brings it
// forward and returns an empty outcome, with neither a reopen nor a restart asked.
TCommandExecutor::TTargets::TPrefsOutcome TCore::ShowPreferences() {
  if (config_) {
    config_->raise();
    config_->activateWindow();
    return {};
  }
  TConfigHost host;
  FillConfigHost(host);
  TfrConfig dialog(host, main_);
  dialog.savePrefs = [this] { SavePrefs(); };
  // held lives inside this callback, so a repeated request with the same value does nothing.
  // Holding drops the hot keys object, and releasing builds a new one through make(). Without a
  // GlobalKeys module of this type, nothing happens.
  dialog.suppressGlobalKeys = [this, held = false](bool hold) mutable {
    auto* module = modules_ ? dynamic_cast<THotKeyModule*>(modules_->Find("GlobalKeys")) : nullptr;
    if (!module || hold == held)
      return;
    held = hold;
    module->keys = hold ? nullptr : module->make();
  };
  // config_ points at a dialog on the stack, so it has to be cleared once the blocking exec()
  // returns.
  config_ = &dialog;
  dialog.exec();
  config_ = nullptr;
  return {dialog.ReopenNeeded(), dialog.RestartNeeded()};
}

void TCore::FillConfigHost(TConfigHost& h) {
  h.prefs = prefs_.get();
  h.exeDir = DataDir();
  h.programPath = QCoreApplication::applicationFilePath().toStdString();
  h.reloadSkin = [this] { ReloadSkin(); };
  h.loadLanguage = [this] {
    LoadLanguage();
    if (main_)
      main_->RefreshHints();
  };
  // The window's tool tips follow the box before OK stores it.
  h.showHints = [this](bool on) {
    if (!main_)
      return;
    // The stored text is put back after RefreshHints has read the temporary value, so the
    // preference itself only changes when OK saves it.
    const std::string stored = prefs_->GetString("FrontEnd.ShowHints");
    prefs_->SetBool("FrontEnd.ShowHints", on);
    main_->RefreshHints();
    prefs_->SetString("FrontEnd.ShowHints", stored);
  };
  h.playlistChanged = [this] {
    if (main_)
      main_->ApplyPlaylistOptions();
  };
  h.displayModes = displayModes_.get();
  // A temporary sound output over the engine helper lists the devices; without the helper the list
  // is empty.
  h.soundDevices = [this] {
    std::vector<std::string> list;
    if (dsh_)
      TSoundOut(*dsh_, prefs_.get()).DeviceList(list);
    return list;
  };
  h.setHighPriority = [](bool high) { return SetProcessPriority(high); };
  h.osdChanged = [this] {
    if (main_)
      main_->ApplyFonts();
  };
  h.commands = commands_.get();
  h.remote = [this] { return remote_.get(); };
  // There is one entry per child of GlobalKeys, and other children give an empty string, so
  // positions match the children. setGlobalKeys writes back by the same positions and stops at the
  // shorter of the two.
  h.globalKeys = [this] {
    std::vector<std::string> keys;
    if (TXMLNode* stored = prefs_->Element()->FindChild("GlobalKeys"))
      for (const auto& child : stored->Children())
        keys.push_back(child->Name() == "Keys" ? child->GetAttr("Key") : std::string());
    return keys;
  };
  h.setGlobalKeys = [this](const std::vector<std::string>& keys) {
    if (TXMLNode* stored = prefs_->Element()->FindChild("GlobalKeys"))
      for (size_t i = 0; i < keys.size() && i < stored->ChildCount(); ++i)
        if (stored->Child(i)->Name() == "Keys")
          stored->Child(i)->SetAttr("Key", keys[i]);
  };
  h.globalKeysEnabled = [this] { return modules_ && modules_->Find("GlobalKeys"); };
  h.enableGlobalKeys = [this](bool on) {
    if (modules_)
      modules_->SetEnabled("GlobalKeys", on);
  };
  h.pluginNames = [this] { return bridge_ ? bridge_->PluginNames() : std::vector<std::string>{}; };
  h.configurePlugin = [this](int index) {
    if (bridge_)
      bridge_->ConfigurePlugin(index);
  };
  h.filterName = [this](const eng::TGuid& cls) { return engine_ ? engine_->FilterFriendlyName(cls) : std::string(); };
  h.factories = [this] { return engine_ ? engine_->Factories() : std::vector<eng::TFactoryEntry>{}; };
  // A fresh filter of the class is made for the dialog. The lambda holds its shared pointer, so it
  // lives until the modal dialog closes.
  h.showClassProperties = [this](const eng::TGuid& cls, QWidget* owner) {
    std::shared_ptr<eng::IFilter> filter = engine_ ? engine_->CreateFilter(cls) : nullptr;
    if (!filter)
      return;
    TfrFilterProperties properties([filter] { return filter.get(); }, owner);
    properties.exec();
  };
  h.fileTypes = [this] { return FileTypes(); };
  h.fullScreen = [this] { return main_ && main_->FullScreen(); };
}

// Nothing is written without a loaded document. The primary copy is always written. A multi-user
// setup adds the user copy, and the common copy too when App.UserPrefs is 0.
void TCore::SavePrefs() {
  if (!document_.Root())
    return;
  StampPrefsDocument(document_, version_->Format("{P}"), version_->Format("{MAJ}.{MIN}"), version_->Format("{B}"));
  auto write = [this](const std::string& path) {
    try {
      // Parent folders are made first. A failing copy is only logged, so the remaining copies are
      // still attempted.
      fs::create_directories(fs::path(path).parent_path());
      document_.SaveToFile(path);
    } catch (const std::exception& e) {
      Log(std::string("!TCore.SavePrefs: ") + e.what()); // skipped; the other copies are still written
    }
  };
  write(PrimaryPrefsPath());
  // The multi-user choice is read from the document just stamped.
  TXMLPrefs p(document_.Root());
  if (p.GetBool("App.IsMultiUser")) {
    write(UserPrefsPath());
    if (p.GetInt("App.UserPrefs") == 0)
      write(CommonPrefsPath());
  }
}

// Creation errors are ignored through ec, so the path is returned even when the folder could not
// be made.
std::string TCore::UserDir() {
  std::string dir = StoreFolder(*prefs_);
  std::error_code ec;
  fs::create_directories(dir, ec);
  return dir;
}

void TCore::LoadLanguage() { LoadProgramLanguage(*language_, prefs_->GetString("FrontEnd.Language"), DataDir()); }

} // namespace zv
