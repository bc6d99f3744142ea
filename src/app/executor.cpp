/*
 * Runs numbered commands by looking each code up in a static table, holding back commands that
 * change the playlist while it is adding files and running them once the addition has ended. Most
 * handlers read what they need from the targets given at construction and return quietly when that
 * target is missing. Held codes wait in held_ until RunHeldCommands drains them.
 */
#include "app/executor.h"
#include "prefs/pref_read.h"

#include "commands/command_codes.h"
#include "commands/model_manager.h"
#include "core/format.h"
#include "core/language.h"
#include "core/session_log.h"
#include "core/text_util.h"
#include "playback/direct_show_helper.h"
#include "playback/main_window_api.h"
#include "playback/video_props.h"
#include "playlist/playlist.h"

#include <QGuiApplication>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>

namespace zv {
namespace fs = std::filesystem;

std::string TCommandExecutor::FolderOf(const std::string& path) {
  std::string folder = fs::path(path).parent_path().string();
  // "/music/a.mp3" gives "/music/"; "/a.mp3" gives "/" unchanged; a bare "a.mp3" has no parent and
  // gives "".
  return folder.empty() || folder.back() == '/' ? folder : folder + "/";
}

TCommandExecutor::TCommandExecutor(TTargets targets) : t_(std::move(targets)) {}

bool TCommandExecutor::ExecCommand(int code) {
  // Codes outside the executor's range, and the two excluded codes, return false without a table
  // lookup.
  if (code < cmdOpenFiles || code > cmdOpenDVDFolder || code == cmdPlayDisk || code == cmdAntiBoss)
    return false;
  // Commands that change or drop the playlist wait while an addition walks it.
  const TCommandRow* row = FindCommand(code);
  // A code is held only when its row exists and marks it as changing the list; holding still
  // counts as having an action.
  if (t_.playlist && t_.playlist->Adding() && row && row->changesList) {
    Log(Format("TCommandExecutor: command %d waits for the addition to end", code));
    held_.push_back(code);
    return true;
  }
  return Execute(code);
}

void TCommandExecutor::RunHeldCommands() {
  // Held codes run in the order they came, and draining stops if a held command starts another
  // addition; the rest wait for the next call.
  while (!held_.empty() && !(t_.playlist && t_.playlist->Adding())) {
    int code = held_.front();
    held_.pop_front();
    Execute(code);
  }
}

bool TCommandExecutor::Execute(int code) {
  const TCommandRow* row = FindCommand(code);
  if (!row) {
    Log(Format("TCommandExecutor: command %d has no action", code));
    return false;
  }
  // The handler gets the code, so a row serving a range of codes can tell them apart.
  row->run(*this, code);
  return true;
}

void TCommandExecutor::SeekByPreference(int code) {
  IMainWindow* w = t_.window;
  if (!w)
    return;
  const bool jump = code == cmdJumpForward || code == cmdJumpBackward;
  const bool forward = code == cmdSeekForward || code == cmdJumpForward;
  // Backward seek with Seek.KeySeek "5" gives SeekRelative("-5"); jump forward with Seek.KeyJump
  // "60" gives "+60".
  const std::string seconds = jump ? PrefText(t_.prefs, "Seek.KeyJump") : PrefText(t_.prefs, "Seek.KeySeek");
  w->SeekRelative((forward ? "+" : "-") + seconds);
}

// Playing first, then where the file was left last time.
void TCommandExecutor::SeekLastPosition() {
  IMainWindow* w = t_.window;
  const bool open = w && w->FileOpen();
  // Playback is started when no file is open or the file is not playing, so the seek below acts on
  // a playing file.
  if (!open || (w && w->PlayState() != IMainWindow::TPlayState::Playing))
    Execute(cmdPlay);
  if (IPlaylistPlayer* now = t_.playlist ? t_.playlist->Player() : nullptr)
    now->SeekToLastPosition();
}

// The playlist of the kind Playlist.External names, the other one while Alt is held.
void TCommandExecutor::TogglePlaylistOfItsKind() {
  // Over the full-screen picture the control panel makes way for the playlist panel.
  if (t_.window && t_.window->OverlayShown()) {
    t_.window->ControlPanelCommand();
    t_.window->ShowPlaylistPanel(true);
    return;
  }
  bool external = PrefBool(t_.prefs, "Playlist.External");
  // Alt, read at the moment the command runs, swaps the preferred kind of playlist.
  if (QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier)
    external = !external;
  if (!external && t_.window)
    t_.window->ShowPlaylistPanel(!t_.window->PlaylistPanelShown());
  else if (t_.togglePlaylist)
    t_.togglePlaylist();
}

void TCommandExecutor::GridCommand(int code) {
  using TAction = IMainWindow::TListAction;
  if (!t_.window)
    return;
  switch (code) {
  case cmdPlaySelected: t_.window->ListAction(TAction::PlayFocused); break;
  case cmdRemove: t_.window->ListAction(TAction::RemoveSelected); break;
  case cmdMoveUp: t_.window->ListAction(TAction::MoveUp); break;
  case cmdMoveDown: t_.window->ListAction(TAction::MoveDown); break;
  default: break;
  }
}

void TCommandExecutor::HideEverything() {
  // The counter goes 0 to 1, then between 2 and 1; whether the window is minimised or restored
  // depends only on the window's own hidden state.
  hidingState_ = hidingState_ == 1 ? 2 : 1;
  if (IMainWindow* w = t_.window) {
    if (!w->IsHiddenForUser())
      w->MinimiseWindow(true);
    else
      w->RestoreWindow();
  }
}

// Brightness, contrast and saturation, up and down alternating, brightness first.
void TCommandExecutor::AdjustColour(int code) {
  if (!t_.dsh)
    return;
  // Codes run in pairs from cmdBrightnessUp: offset 3 gives step -1 and which 1, so contrast goes
  // down by one.
  const int step = (code - cmdBrightnessUp) % 2 == 0 ? 1 : -1;
  const int which = (code - cmdBrightnessUp) / 2;
  t_.dsh->AdjustBCS(which == 0 ? step : 0, which == 1 ? step : 0, which == 2 ? step : 0);
}

void TCommandExecutor::ShowAspect(int code) {
  IMainWindow* w = t_.window;
  if (!w)
    return;
  if (code == cmdAspectCustom) {
    const auto [x, y] = CustomAspectRatio(PrefText(t_.prefs, "Video.AspectRatioCustom"));
    w->ShowAspect(x, y);
    return;
  }
  static const std::map<int, std::pair<int, int>> kRatios = {{cmdAspectAsIs, {0, 0}},     {cmdAspect16x9, {16, 9}},
                                                             {cmdAspect4x3, {4, 3}},      {cmdAspectByWidth, {1, 0}},
                                                             {cmdAspectByHeight, {0, 1}}, {cmdAspectFree, {-1, -1}}};
  // Codes absent from the table change nothing.
  if (const auto ratio = kRatios.find(code); ratio != kRatios.end())
    w->ShowAspect(ratio->second.first, ratio->second.second);
}

void TCommandExecutor::Zoom(int step) {
  if (t_.window)
    t_.window->ShowZoom(step, step);
}

void TCommandExecutor::Scale(int percent) {
  if (t_.window && t_.window->FileOpen())
    t_.window->ZoomToPercent(percent);
}

void TCommandExecutor::ChangeVolume(int step) {
  if (t_.window)
    t_.window->ChangeVolume(step);
  FollowInPlaylistWindow();
}

void TCommandExecutor::ToggleRepeat() {
  if (!t_.prefs)
    return;
  // The new value is the inverse of the stored one and goes to both the preference and the model.
  const bool repeat = !PrefBool(t_.prefs, "Playlist.Repeat");
  t_.prefs->SetBool("Playlist.Repeat", repeat);
  if (t_.models)
    t_.models->SetInt("PList.Repeat", repeat ? 1 : 0);
}

// Hibernating and powering off when the list is done exclude each other.
void TCommandExecutor::ToggleWhenDone(int code) {
  TPlayList* list = t_.playlist;
  if (!list)
    return;
  // flag refers to the member itself, so flipping it changes the playlist's field.
  bool& flag = code == cmdHibernateWhenDone ? list->hibernateWhenDone : list->powerOffWhenDone;
  flag = !flag;
  if (flag)
    (code == cmdHibernateWhenDone ? list->powerOffWhenDone : list->hibernateWhenDone) = false;
  if (t_.osd)
    t_.osd(flag ? Lang(Format("Command.%d", code)) : Lang("Common.Cancel"));
}

void TCommandExecutor::Help() {
  std::string language = t_.prefs ? t_.prefs->GetString("FrontEnd.Language") : std::string();
  std::error_code ec;
  // The user's language in lower case is tried first, then English; with no language set, English
  // is simply checked twice.
  for (const std::string& name :
       {LowerCase(language.empty() ? std::string("english") : language), std::string("english")}) {
    std::string page = t_.helpFolder + name + ".html";
    if (fs::exists(page, ec)) {
      if (t_.openDocument)
        t_.openDocument(page);
      return;
    }
  }
  // Reached only when neither page exists.
  if (t_.alert)
    t_.alert(Lang("Core.Alert.Help"));
}

} // namespace zv
