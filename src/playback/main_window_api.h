#pragma once

#include "playback/player.h"

#include <cstdint>
#include <string>
#include <utility>

namespace zv {

class TVideoPropsModel;
class TAudioPropsModel;

// What the core, the command executor and the outside controls ask of the main window, beyond
// what the player asks (IPlayerWindow). The window implements it; the program's logic drives the
// window through it and never names the widget.
class IMainWindow : public IPlayerWindow {
public:
  // Transport display.
  enum class TPlayState { Stopped = 0, Playing = 1, Paused = 2, SpeedPlay = 3 };
  virtual TPlayState PlayState() const = 0;
  // The picture moves: playing at normal speed or fast.
  bool Running() const { return PlayState() == TPlayState::Playing || PlayState() == TPlayState::SpeedPlay; }
  virtual bool FileOpen() const = 0;
  virtual void ShowPlaying() = 0;
  virtual void ShowSpeedPlay() = 0;
  virtual void ShowStopped() = 0;
  virtual void FrameStep() = 0;
  virtual void StepBack() = 0;
  // "+10", "-60": seconds from the playing position.
  virtual void SeekRelative(const std::string& text) = 0;
  // The playing position and the open file's duration, 100 ns units.
  virtual int64_t Position() const = 0;
  virtual int64_t Duration() const = 0;

  // The window.
  virtual void SetTitle(const std::string& text) = 0;
  // Skins: the choice by name (FrontEnd.Skin).
  virtual void ApplySkin(const std::string& name) = 0;
  // Minimised or not shown at all.
  virtual bool IsHiddenForUser() const = 0;
  // Restores a hidden window and raises it above the others.
  virtual void BringToFront() = 0;
  virtual void MinimiseWindow(bool hideEverything = false) = 0;
  virtual void RestoreWindow() = 0;
  virtual void ToggleMinimised() = 0;
  virtual void ToggleFullScreen() = 0;
  virtual void LeaveFullScreen() = 0;
  virtual void ToggleStayOnTop() = 0;
  // Command 200: the control panel pinned or toggled.
  virtual void ControlPanelCommand() = 0;
  // The control panel shown over the full-screen picture.
  virtual bool OverlayShown() const = 0;
  // Bookmark rows in the playlist view.
  virtual void ToggleBookmarks() = 0;
  // Stores the panels' state and the video area for the next start.
  virtual void SavePanelsState() = 0;
  // The playlist's play request, carried out by the window's own timer.
  virtual void RequestPostponedPlay() = 0;

  // The playlist panel beside the video area.
  virtual void ShowPlaylistPanel(bool visible) = 0;
  virtual bool PlaylistPanelShown() const = 0;
  virtual int PlaylistWidth() const = 0;
  virtual void SetPlaylistWidth(int width) = 0;
  // The playlist is about to go: the view that reads it goes first.
  virtual void ReleasePlaylist() = 0;
  // What the panel's list does with its focused or selected entries.
  enum class TListAction { PlayFocused, RemoveSelected, MoveUp, MoveDown };
  virtual void ListAction(TListAction action) = 0;

  // The picture.
  virtual void ShowAspect(int x, int y) = 0;
  virtual void ShowZoom(int dx, int dy) = 0;
  // Percent of the picture's size; -1 its own size.
  virtual void ZoomToPercent(int percent) = 0;
  // Command 203: the picture as it comes (zoom 100 x 100, no offset, its own aspect) at its own
  // size, or out of full screen without a film; the window centred, its size on the OSD.
  virtual void OriginalSize() = 0;
  // The size the pictures are shown at (their display size), 0 x 0 before the first one.
  virtual std::pair<int, int> ShownPictureSize() const = 0;
  virtual bool ScreenShotEnabled() const = 0;
  // The path written, empty when none was.
  virtual std::string TakeScreenShot() = 0;
  // The open file's picture geometry and sound controls; none without a file.
  virtual void SetVideoProps(TVideoPropsModel* props) = 0;
  virtual void SetAudioProps(TAudioPropsModel* props) = 0;
  virtual TAudioPropsModel* AudioProps() const = 0;

  // The sound: the volume bar (0 to 100) and the mute.
  virtual void ChangeVolume(int delta) = 0;
  virtual void ToggleMute() = 0;
  virtual bool Muted() const = 0;
  virtual int VolumePosition() const = 0;
  virtual void SetVolumePosition(int position) = 0;

  // The subtitle streams on the screen: stream 0 or 1's text shown now, and the first stream's
  // font size in points (0 for a font sized in pixels).
  virtual bool SubtitleShown(int stream) const = 0;
  virtual double SubtitlePointSize() const = 0;
  // An application command of the desktop, whatever the preferences say.
  virtual void RunAppCommand(int command) = 0;
};

} // namespace zv
