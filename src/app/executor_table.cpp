// The executor's command table: each command code with its handler, and whether it waits while an
// addition walks the playlist. A code with no row is known and does nothing yet.
#include "app/executor.h"

#include "commands/command_codes.h"
#include "core/format.h"
#include "core/session_log.h"
#include "playback/audio_props.h"
#include "playback/direct_show_helper.h"
#include "playback/main_window_api.h"
#include "playlist/playlist.h"
#include "skin/language_manager.h"
#include "subtitles/subtitle_model.h"

#include <QGuiApplication>

namespace zv {

namespace {
// Rows marked with this wait while an addition walks the list. Rows without it default to not
// waiting.
constexpr bool kWaits = true; // the command changes or drops the list
} // namespace

// Own, Coded, OnWindow, OnList and Open adapt members of several shapes to the row handler
// signature (executor, code). Own calls a method that takes no arguments and drops the code.
template <auto Method>
void TCommandExecutor::Own(TCommandExecutor& x, int) {
  (x.*Method)();
}

// Passes the code through, so one method can serve a range or several separate codes.
template <auto Method>
void TCommandExecutor::Coded(TCommandExecutor& x, int code) {
  (x.*Method)(code);
}

// Does nothing when no window is set.
template <auto Method>
void TCommandExecutor::OnWindow(TCommandExecutor& x, int) {
  if (x.t_.window)
    (x.t_.window->*Method)();
}

// Does nothing when no playlist is set.
template <auto Method>
void TCommandExecutor::OnList(TCommandExecutor& x, int) {
  if (x.t_.playlist)
    (x.t_.playlist->*Method)();
}

// Target names a member of `t_` that holds a callable. It is called only when it tests true.
template <auto Target>
void TCommandExecutor::Open(TCommandExecutor& x, int) {
  if (x.t_.*Target)
    (x.t_.*Target)();
}

// The window's playlist view follows the volume, the mute and the shuffle.
void TCommandExecutor::FollowInPlaylistWindow() {
  if (t_.playlistWindowFollow)
    t_.playlistWindowFollow();
}

// Each row holds a code, a handler, an optional wait flag and an optional last code. With a last
// code, the row covers every code from the first to the last. Example: cmdScanDriveFirst + 2 calls
// ScanDrive(2), the third volume.
const TCommandExecutor::TCommandRow TCommandExecutor::kCommandTable[] = {
    // Files
    {cmdOpenFiles, Own<&TCommandExecutor::OpenFiles>, kWaits},
    {cmdFileInfo, Own<&TCommandExecutor::ShowPlayerFileInfo>},
    {cmdFileOSDInfo, OnWindow<&IMainWindow::ShowFileInfo>},
    {cmdScanDriveFirst, [](TCommandExecutor& x, int code) { x.ScanDrive(code - cmdScanDriveFirst); }, false,
     cmdScanDriveLast},
    {cmdSelectedFileInfo, Own<&TCommandExecutor::ShowSelectedFileInfo>},
    {cmdSearchOnDisk,
     [](TCommandExecutor& x, int) {
       // Logs only when a file manager was asked and reported failure. With no chosen file or no
       // callback, nothing happens.
       if (std::string file = x.ChosenFile(); !file.empty() && x.t_.showInFileManager && !x.t_.showInFileManager(file))
         Log("TCommandExecutor: no file manager showed " + file);
     }},
    {cmdDeleteFromDisk, Own<&TCommandExecutor::DeleteFromDisk>, kWaits},
    {cmdPlayDVD, Own<&TCommandExecutor::PlayDVDDisk>, kWaits},
    {cmdOpenDVDFolder, Own<&TCommandExecutor::OpenDVDFolder>, kWaits},
    {cmdDVDMenu,
     [](TCommandExecutor& x, int) {
       if (x.t_.dsh)
         x.t_.dsh->DVDShowRootMenu();
     }},
    // Transport
    {cmdUnload, OnWindow<&IMainWindow::ShowStopped>, kWaits},
    {cmdPlay, OnWindow<&IMainWindow::ShowPlaying>},
    {cmdPlayPause,
     [](TCommandExecutor& x, int) {
       if (IMainWindow* w = x.t_.window) {
         const auto s = w->PlayState();
         // Playing and fast play pause. Any other state, such as paused or stopped, plays.
         if (s == IMainWindow::TPlayState::Playing || s == IMainWindow::TPlayState::SpeedPlay)
           w->ShowPaused();
         else
           w->ShowPlaying();
       }
     }},
    {cmdSpeedPlay, OnWindow<&IMainWindow::ShowSpeedPlay>},
    {cmdPause, OnWindow<&IMainWindow::ShowPaused>},
    {cmdFrameStep, OnWindow<&IMainWindow::FrameStep>},
    {cmdFrameBack, OnWindow<&IMainWindow::StepBack>},
    {cmdSeekForward, Coded<&TCommandExecutor::SeekByPreference>, false, cmdJumpBackward},
    {cmdRewind,
     [](TCommandExecutor& x, int) {
       // Seeks the player to the start directly, without going through the window.
       if (IPlaylistPlayer* player = x.t_.playlist ? x.t_.playlist->Player() : nullptr)
         player->SeekTo(0);
     }},
    {cmdSeekLastPosition, Own<&TCommandExecutor::SeekLastPosition>},
    {cmdSetBookmark, OnList<&TPlayList::AddBookmarkAtPlayPosition>},
    {cmdMarkOpeningEnding, Own<&TCommandExecutor::MarkOpeningEnding>},
    // Window
    {cmdControlPanel, OnWindow<&IMainWindow::ControlPanelCommand>},
    {cmdPlaylist, Own<&TCommandExecutor::TogglePlaylistOfItsKind>},
    {cmdAdvancedPlaylist, Open<&TTargets::togglePlaylist>},
    {cmdPlaySelected, Coded<&TCommandExecutor::GridCommand>},
    {cmdRemove, Coded<&TCommandExecutor::GridCommand>, kWaits},
    {cmdMoveUp, Coded<&TCommandExecutor::GridCommand>},
    {cmdMoveDown, Coded<&TCommandExecutor::GridCommand>},
    {cmdBookmarks, OnWindow<&IMainWindow::ToggleBookmarks>},
    {cmdHelp, Own<&TCommandExecutor::Help>},
    {cmdAbout, Open<&TTargets::showAbout>},
    {cmdFullScreen, OnWindow<&IMainWindow::ToggleFullScreen>},
    {cmdMaximize,
     [](TCommandExecutor& x, int) {
       // Maximising goes through the window's own full-screen command. Like minimise, it is
       // skipped while `hidingState_` is 1.
       if (x.t_.window && x.hidingState_ != 1)
         x.t_.window->ExecCommand(cmdFullScreen);
     }},
    {cmdOriginalSize, OnWindow<&IMainWindow::OriginalSize>},
    {cmdStayOnTop, OnWindow<&IMainWindow::ToggleStayOnTop>},
    {cmdScreenShot,
     [](TCommandExecutor& x, int) {
       // A screenshot is taken only when the window reports it as enabled.
       if (x.t_.window && x.t_.window->ScreenShotEnabled())
         x.t_.window->TakeScreenShot();
     }},
    {cmdMinimize,
     [](TCommandExecutor& x, int) {
       if (x.t_.window && x.hidingState_ != 1)
         x.t_.window->ToggleMinimised();
     }},
    {cmdHideEverything, Own<&TCommandExecutor::HideEverything>},
    {cmdJumpToFile, Open<&TTargets::showJumpToFile>},
    {cmdPreferences, Own<&TCommandExecutor::Preferences>},
    {cmdFilters, Open<&TTargets::showFilters>},
    {cmdExit, Open<&TTargets::exit>, kWaits},
    // Picture
    {cmdVideoSettings, Open<&TTargets::showVideoProps>},
    {cmdBrightnessUp, Coded<&TCommandExecutor::AdjustColour>, false, cmdSaturationDown},
    {cmdColorReset,
     [](TCommandExecutor& x, int) {
       // Sets all three values back to 50.
       if (x.t_.dsh)
         x.t_.dsh->SetBCS(50, 50, 50);
     }},
    {cmdAspectAsIs, Coded<&TCommandExecutor::ShowAspect>, false, cmdAspectFree},
    {cmdZoomIn, [](TCommandExecutor& x, int) { x.Zoom(5); }},
    {cmdZoomOut, [](TCommandExecutor& x, int) { x.Zoom(-5); }},
    {cmdScale50, [](TCommandExecutor& x, int) { x.Scale(50); }},
    {cmdScale100, [](TCommandExecutor& x, int) { x.Scale(100); }},
    {cmdScale200, [](TCommandExecutor& x, int) { x.Scale(200); }},
    // Sound
    {cmdAdditionalSound, Own<&TCommandExecutor::AdditionalSound>},
    {cmdSoundSettings, Open<&TTargets::showAudioProps>},
    {cmdNextAudioStream,
     [](TCommandExecutor& x, int) {
       // The window's audio properties and the DirectShow helper each step to their next stream
       // independently.
       if (x.t_.window && x.t_.window->AudioProps())
         x.t_.window->AudioProps()->NextStream();
       if (x.t_.dsh)
         x.t_.dsh->NextAudioStream();
     }},
    {cmdVolumeUp, [](TCommandExecutor& x, int) { x.ChangeVolume(5); }},
    {cmdVolumeDown, [](TCommandExecutor& x, int) { x.ChangeVolume(-5); }},
    {cmdMute,
     [](TCommandExecutor& x, int) {
       if (x.t_.window)
         x.t_.window->ToggleMute();
       // Runs after the mute toggle, so the playlist view sees the new state.
       x.FollowInPlaylistWindow();
     }},
    // Subtitles
    {cmdLoadSubtitles,
     [](TCommandExecutor& x, int) {
       // Loads subtitle stream 0 without the show step that ToggleSubtitles adds.
       if (x.t_.subtitles)
         x.t_.subtitles->Load0();
     }},
    {cmdShowSubtitles, Own<&TCommandExecutor::ToggleSubtitles>},
    {cmdSubtitleSettings, Open<&TTargets::showSubtitleDialog>},
    {cmdSubtitleUp, [](TCommandExecutor& x, int) { x.MoveSubtitles(1); }},
    {cmdSubtitleDown, [](TCommandExecutor& x, int) { x.MoveSubtitles(-1); }},
    {cmdSubtitleShiftUp, [](TCommandExecutor& x, int) { x.ShiftSubtitles(-1); }},
    {cmdSubtitleShiftDown, [](TCommandExecutor& x, int) { x.ShiftSubtitles(1); }},
    // Playlist
    {cmdNext, OnList<&TPlayList::Next>},
    {cmdPrevious, OnList<&TPlayList::Previous>},
    {cmdAddFiles, Own<&TCommandExecutor::AddFiles>},
    {cmdSavePlaylist, Own<&TCommandExecutor::SavePlaylist>},
    {cmdReport, Own<&TCommandExecutor::WriteReport>},
    {cmdAddFolder, Own<&TCommandExecutor::ChooseAndAddFolder>},
    {cmdClear, OnList<&TPlayList::Clear>, kWaits},
    {cmdShuffle,
     [](TCommandExecutor& x, int) {
       if (x.t_.playlist)
         x.t_.playlist->ToggleShuffle();
       // Runs after the toggle, so the playlist view sees the new shuffle state.
       x.FollowInPlaylistWindow();
     }},
    {cmdSort, OnList<&TPlayList::SortByFullPath>, kWaits},
    {cmdRepeat, Own<&TCommandExecutor::ToggleRepeat>},
    {cmdPlaylistPanel,
     [](TCommandExecutor& x, int) {
       // Flips the panel to the opposite of its current state.
       if (x.t_.window)
         x.t_.window->ShowPlaylistPanel(!x.t_.window->PlaylistPanelShown());
     }},
    {cmdPowerOff, Open<&TTargets::shutdown>},
    {cmdHibernate, Open<&TTargets::hibernate>},
    {cmdMonitorOff, Open<&TTargets::monitorPowerLater>},
    {cmdHibernateWhenDone, Coded<&TCommandExecutor::ToggleWhenDone>},
    {cmdPowerOffWhenDone, Coded<&TCommandExecutor::ToggleWhenDone>},
};

// Walks the table in order, and the first row whose range holds the code wins. `std::max` turns a
// missing or smaller last code into a single-code row. Example: a row with last cmdJumpBackward
// matches every code from cmdSeekForward through cmdJumpBackward.
const TCommandExecutor::TCommandRow* TCommandExecutor::FindCommand(int code) {
  for (const TCommandRow& row : kCommandTable)
    if (code >= row.code && code <= std::max(row.code, row.last))
      return &row;
  // No row matches, so the caller gets null for a known code that has no handler.
  return nullptr;
}

} // namespace zv
