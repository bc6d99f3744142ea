// Control from outside the window: the remote control, the plug-in bridge and the desktop's media controls.
#include "app/core.h"
#include "app/core_parts.h"
#include "prefs/pref_read.h"

#include "app/executor.h"
#include "app/sound_global.h"
#include "core/app_paths.h"
#include "core/session_log.h"
#include "core/text_util.h"
#include "mediainfo/cover_file.h"
#include "platform/desktop_types.h"
#include "platform/mpris.h"
#include "platform/volumes.h"
#include "platform/win_irc.h"
#include "platform/winamp_bridge.h"
#include "playback/direct_show_helper.h"
#include "playback/main_window_api.h"
#include "playback/player.h"
#include "playback/sound_out.h"
#include "playlist/duration_sniffer.h"

#include <QCoreApplication>
#include <QUrl>
#include <unistd.h>

namespace zv {

// The remote-control client: presses become buttons of the command table.
void TCore::CreateRemote() {
  // The remote client gets the preferences and three callbacks. Each callback captures this and
  // reaches commands_, the OSD or sound_ only when a press arrives, so it uses whatever those
  // members hold at that moment.
  TWinIRCHost rh;
  rh.prefs = prefs_.get();
  rh.execButton = [this](const std::string& button) { commands_->ExecButton(button); };
  rh.osd = [this](const std::string& t) { ShowOSD(t); };
  rh.click = [this] {
    // The click sound is skipped when no sound object has been made.
    if (sound_)
      sound_->PlayClick();
  };
  remote_ = std::make_unique<TWinIRC>(std::move(rh));
  // Enabled gates both steps. AutoLoad only decides whether StartServer runs before the client is
  // switched on. With Enabled off, the client exists but stays disabled.
  if (PrefBool(prefs_.get(), "Modules.WinLIRC.Enabled")) {
    if (PrefBool(prefs_.get(), "Modules.WinLIRC.AutoLoad"))
      remote_->StartServer();
    remote_->SetEnabled(true);
  }
}

// The plug-in bridge: plug-ins see the player as the program they were made for.
void TCore::CreatePluginBridge() {
  TWinAMPHost wh;
  wh.post = [this](int code) {
    // Commands from plug-ins are dropped until the poster exists.
    if (poster_)
      Poster()->PostCommand(code);
  };
  wh.playing = [this] {
    // Only the Playing state counts, so a paused or stopped file reports false.
    return main_ && Window()->FileOpen() && Window()->PlayState() == IMainWindow::TPlayState::Playing;
  };
  // With no playlist, -1 stands for no current entry.
  wh.currentIndex = [this] { return playlist_ ? playlist_->CurrentIndex() : -1; };
  wh.currentFile = [] { return CurrentMedia().path; };
  wh.currentTitle = [this] { return playlist_ ? playlist_->CurrentTitle() : std::string(); };
  // ExeDir is the program's folder; the WinAMP.Emulate preference is the third argument.
  bridge_ = std::make_unique<TWinAMP>(std::move(wh), ExeDir(), PrefBool(prefs_.get(), "WinAMP.Emulate"));
  // The program's own plug-ins beside the player (lib/zelvar/WinAMP/ when installed), then the user's.
  bridge_->SetUserPluginFolder(DesktopPathsFromEnvironment().dataHome + "Zelvar/WinAMP");
  // The user folder is set before StartPlugins, so it is already known when the plug-ins start.
  bridge_->StartPlugins();
}

// The desktop media-control service reads the window, playlist and engine helper only when asked.
// When one is missing it answers a neutral value: 0, an empty string, "Stopped" or full volume.
void TCore::CreateMpris() {
  TMprisHost h;
  h.appCommand = [this](int command) {
    if (main_)
      Window()->RunAppCommand(command);
  };
  h.raise = [this] {
    // A shown nice skin is brought forward in place of the main window.
    if (NiceSkinShown())
      BringShownToFront();
    else if (main_)
      Window()->ForceForeground();
  };
  h.quit = [this] { RequestExit(); };
  h.openUri = [this](const std::string& uri) {
    const QUrl url(QString::fromStdString(uri));
    if (executor_)
      executor_->OpenMedia(url.isLocalFile() ? url.toLocalFile().toStdString() : uri);
  };
  h.position = [this] { return main_ && Window()->FileOpen() ? Window()->Position() : int64_t{0}; };
  h.duration = [this] { return main_ && Window()->FileOpen() ? Window()->Duration() : int64_t{0}; };
  h.seekTo = [this](int64_t p) {
    if (main_ && Window()->FileOpen() && dsh_)
      dsh_->SeekTo(p);
  };
  // Running() is tested before the paused state, so a running window reports "Playing" whatever
  // PlayState says.
  h.status = [this]() -> std::string {
    if (!main_ || !Window()->FileOpen())
      return "Stopped";
    return Window()->Running()                                        ? "Playing"
           : Window()->PlayState() == IMainWindow::TPlayState::Paused ? "Paused"
                                                                      : "Stopped";
  };
  h.file = [this] { return main_ && Window()->FileOpen() ? CurrentMedia().path : std::string(); };
  h.title = [this] { return playlist_ ? playlist_->CurrentTitle() : std::string(); };
  h.artUrl = [this]() -> std::string {
    const std::string file = main_ && Window()->FileOpen() ? CurrentMedia().path : std::string();
    // Art is looked up only for a local file. A path with "://", such as a stream, or no open file
    // gives an empty string, which is returned as it is.
    const std::string cover = file.empty() || file.find("://") != std::string::npos ? std::string() : CoverFileOf(file);
    return cover.empty() ? cover : QUrl::fromLocalFile(QString::fromStdString(cover)).toString().toStdString();
  };
  // The window's volume position is scaled down by 100, so a position of 50 reports 0.5.
  h.volume = [this] { return main_ ? Window()->VolumePosition() / 100.0 : 1.0; };
  h.setVolume = [this](double v) {
    if (main_)
      Window()->SetVolumePosition(static_cast<int>(RoundHalfEven(v * 100)));
  };
  // Another instance ("/NEW") takes a name of its own beside the first one's.
  QString name = QStringLiteral("org.mpris.MediaPlayer2.zelvar");
  // With the pid suffix, process 4321 registers as "org.mpris.MediaPlayer2.zelvar.instance4321".
  if (params_.HasSwitch("NEW"))
    name += QStringLiteral(".instance%1").arg(QCoreApplication::applicationPid());
  mpris_ = std::make_unique<TMpris>(std::move(h), QDBusConnection::sessionBus(), name);
}

} // namespace zv
