// The models skin buttons and dialogs bind to by name.
#include "app/core.h"
#include "app/core_parts.h"
#include "prefs/pref_read.h"

#include "app/executor.h"
#include "commands/command_codes.h"
#include "core/session_log.h"
#include "core/version_info.h"
#include "playback/direct_show_helper.h"
#include "playback/main_window_api.h"
#include "prefs/media_store.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QUrl>
#include <unistd.h>

namespace zv {

void TCore::LinkModels() {
  linked_ = std::make_unique<TLazyModeller>(*models_);
  auto post = [this](int code) {
    return [this, code] {
      if (commands_)
        commands_->Post(code);
    };
  };
  // The state toggles: a skin button flips the value, and the command runs when the value no
  // longer says what the window shows.
  auto toggle = [&](const char* name, bool initial, int code, std::function<bool()> real) {
    std::string key = name;
    linked_->Named(name).SetInt(initial ? 1 : 0).Subscribe(THandlerKey::Tagged(this, code), [this, key, code, real] {
      if ((models_->GetInt(key) != 0) != real() && commands_)
        commands_->Post(code);
    });
  };
  toggle("App.SuperPlay", false, cmdPlayPause, [this] { return main_ && Window()->Running(); });
  toggle("PList.Repeat", PrefBool(prefs_.get(), "Playlist.Repeat"), cmdRepeat,
         [this] { return PrefBool(prefs_.get(), "PlayList.Repeat"); });
  toggle("Audio.Mute", PrefBool(prefs_.get(), "FrontEnd.Mute"), cmdMute, [this] { return main_ && Window()->Muted(); });
  // The playlist button shows the playlist panel or the separate window, whichever is open.
  toggle("Window.PlayList", false, cmdPlaylist,
         [this] { return (main_ && Window()->PlaylistPanelShown()) || SeparatePlaylistShown(); });
  toggle("App.StayOnTop", PrefBool(prefs_.get(), "FrontEnd.StayOnTop"), cmdStayOnTop,
         [this] { return PrefBool(prefs_.get(), "FrontEnd.StayOnTop"); });
  // Links that post a command, and the playlist's and the window's operations a skin names.
  for (const auto& [name, code] : PostingLinks())
    linked_->RegisterCommand(name, post(code));
  // The about panel's buttons open the makers' pages.
  auto openPage = [this](std::string url) {
    return [this, url] {
      if (QGuiApplication::platformName() != "offscreen")
        QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
      else
        Log("Core: " + url);
    };
  };
  linked_->RegisterCommand("About.DevLink", openPage(kHomePage));
  linked_->RegisterCommand("About.DesLink", openPage(std::string(kHomePage) + "skins/"));
  // The second skin framework's names for the program's own actions.
  linked_->RegisterCommand("Application.Exit", [this] { RequestExit(); });
  for (const auto& [name, code] : {std::pair{"GUI.ShowWindow(Preferences)", cmdPreferences},
                                   {"Application.SelectSkin", cmdPreferences},
                                   {"Application.Help", cmdHelp},
                                   {"Application.About", cmdAbout},
                                   {"Application.PowerOff", cmdPowerOff},
                                   {"Video.FullScreen", cmdFullScreen}})
    linked_->RegisterCommand(name, post(code));
  linked_->RegisterCommand("GUI.Minimize", [this] { MinimizeShownWindow(); });
  linked_->SetInt("GUI.StayOnTop", 1);
  for (const char* name :
       {"App.Prefs", "App.About", "PList.Play", "PList.AddFiles", "PList.Remove", "PList.MoveUp", "PList.Shuffle",
        "PList.AddDir", "PList.Clear", "PList.MoveDown", "PList.Report", "PList.Save"})
    linked_->RegisterCommand(name, post(LinkHintCode(name)));
}

// Everything LinkModels registered goes with its modeller.
void TCore::UnlinkModels() { linked_.reset(); }

} // namespace zv
