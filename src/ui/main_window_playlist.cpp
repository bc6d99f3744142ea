// The main window's playlist panel: the grid, its colours and options, and the panel's width.
#include "prefs/pref_read.h"
#include "ui/main_window.h"
#include "ui/main_window_parts.h"

#include "commands/command_codes.h"
#include "commands/model_manager.h"
#include "core/colour.h"
#include "playback/direct_show_helper.h"
#include "prefs/xml_prefs.h"
#include "skin/opti_builder.h"
#include "ui/builtin_bars.h"
#include "ui/play_grid.h"
#include "ui/window_geometry.h"
#include "ui/zv_caption.h"

#include <QCoreApplication>
#include <QWheelEvent>

namespace zv {

// ---------------------------------------------------------------------------------------------
// The playlist panel

void TfrMain::CreateGrid() {
  // Any earlier grid is destroyed first, so a second call rebuilds the grid against the current
  // playlist. With no playlist, grid_ stays null.
  delete grid_;
  grid_ = nullptr;
  if (!ctx_.playlist)
    return;
  grid_ = new TPlayGrid(plistPanel_, *ctx_.playlist, ctx_.models);
  // The grid gets a duration measurer only when the host can measure durations; otherwise measure
  // stays null.
  grid_->Logic().measure = nullptr;
  if (Host().MeasuresDurations())
    grid_->Logic().measure = [this](const std::string& name) { return Host().MeasureDuration(name); };
  grid_->fileOpen = [this] { return FileOpen(); };
  grid_->mediaHasStreams = [this] { return ctx_.dsh && (ctx_.dsh->HasVideo() || ctx_.dsh->HasAudio()); };
  grid_->windowActive = [this] { return isActiveWindow(); };
  grid_->passWheel = [this](QWheelEvent* e) { QCoreApplication::sendEvent(this, e); };
  // Each bookmark list the grid reports replaces every mark on the seek bar, and mark i takes
  // marks[i]: three bookmarks become marks 0, 1 and 2.
  grid_->onMarks = [this](const std::vector<int64_t>& marks) {
    seek_->ClearMarks();
    for (size_t i = 0; i < marks.size(); ++i)
      seek_->SetMark(static_cast<int>(i), marks[i]);
  };
  if (ctx_.prefs) {
    grid_->ApplyFontAndOptions(*ctx_.prefs);
    grid_->SetShowBookmarks(PrefBool(ctx_.prefs, "Playlist.ShowBookmarks"));
  }
  // Colours come after the font and options, and Refresh and LayoutRegions follow, so the first
  // paint and the panel's layout use the finished grid.
  ApplyGridColours();
  grid_->Refresh();
  LayoutRegions();
}

void TfrMain::ApplyGridColours() {
  // The panel stays black unless the prefs hold a colour that TextToColor can parse. The panel's
  // palette is set even when there is no grid or no prefs.
  QColor background(0, 0, 0);
  if (ctx_.prefs) {
    uint32_t c = 0;
    if (TextToColor(ctx_.prefs->GetString("PlayList.BackgroundColor"), c))
      background = QColor::fromRgb(ColorToArgb(c));
  }
  QPalette pal = plistPanel_->palette();
  pal.setColor(QPalette::Window, background);
  plistPanel_->setPalette(pal);
  if (!grid_ || !ctx_.prefs)
    return;
  // cpBg stays empty when the skin has no "CP.bg" area. The grid still gets a pointer to it
  // whenever a builder exists, and null without one.
  TBitmap32 cpBg;
  TOptiArea area;
  if (builder_ && builder_->Resource().GetArea("CP.bg", area) && area.Bitmap)
    cpBg = area.Bitmap->Copy(area.Rect());
  grid_->ApplyColours(*ctx_.prefs, base_, builder_ ? &cpBg : nullptr);
}

void TfrMain::ReleasePlaylist() {
  // The grid was constructed over *ctx_.playlist, so it is deleted before the playlist pointer is
  // cleared.
  delete grid_;
  grid_ = nullptr;
  ctx_.playlist = nullptr;
}

bool TfrMain::PlaylistPanelShown() const { return !plistPanel_->isHidden(); }

void TfrMain::ApplyPlaylistOptions() {
  if (ctx_.prefs)
    grid_->ApplyFontAndOptions(*ctx_.prefs);
  ApplyGridColours();
  grid_->Refresh();
  // Hiding and showing the panel again runs the fitting and layout in ShowPlaylistPanel with the
  // new options.
  if (PlaylistPanelShown()) {
    ShowPlaylistPanel(false);
    ShowPlaylistPanel(true);
  }
}

void TfrMain::ShowPlaylistPanel(bool visible) {
  ApplyGridColours();
  // Only a change of visibility moves or resizes anything. A call with the current state still
  // reapplies colours and updates the button's check and the model.
  if (visible && !PlaylistPanelShown()) {
    // The video area gives the panel its room; the window grows only by what the picture lacks.
    const QRect video = VideoGlobalRect();
    // The picture's new width is video.width + growWidth - fit.width - kSplitterWidth. For an
    // 800-wide picture with fit.width 300 and growWidth 100, the window grows by 100 and the
    // picture becomes 600 minus the splitter.
    TPlaylistFit fit = FitPlaylistPanel(TSize{video.width(), video.height()}, playlistWidth_, PlaylistBottomHeight());
    playlistWidth_ = fit.width;
    plistPanel_->show();
    splitter_->show();
    // In full screen the window keeps the screen's size; only the layout changes.
    if (!fullScreen_)
      PlaceVideoRect(QRect(video.left(), video.top(), video.width() + fit.growWidth - fit.width - kSplitterWidth,
                           video.height() + fit.growHeight));
    LayoutRegions();
    if (grid_) {
      grid_->Refresh();
      grid_->setFocus();
    }
  } else if (!visible && PlaylistPanelShown()) {
    plistPanel_->hide();
    splitter_->hide();
    ApplySizeLimits();
    LayoutRegions();
  }
  if (THoverButton* b = Button(cmdPlaylist))
    b->SetChecked(visible);
  // The model's Window.PlayList holds 1 while the panel is asked to show, and 0 otherwise.
  if (ctx_.models)
    ctx_.models->SetInt("Window.PlayList", visible ? 1 : 0);
}

void TfrMain::SetPlaylistWidth(int width) {
  // While the panel shows, the picture keeps its own minimum beside it.
  if (PlaylistPanelShown())
    width = std::min(width, inner_->width() - kSplitterWidth - kPlaylistMinWidth);
  // For example, with inner_ 1000 wide and a request of 2000, the width first drops to 1000 -
  // kSplitterWidth - kPlaylistMinWidth. The max then keeps it at kPlaylistMinWidth or above, and
  // that minimum wins if the inner area is too narrow.
  playlistWidth_ = std::max(width, kPlaylistMinWidth);
  ApplySizeLimits();
  LayoutRegions();
}

void TfrMain::ListAction(TListAction action) {
  // Without a grid, every list action does nothing.
  if (!grid_)
    return;
  switch (action) {
  case TListAction::PlayFocused: grid_->PlayFocused(); break;
  case TListAction::RemoveSelected: grid_->RemoveSelected(); break;
  case TListAction::MoveUp: grid_->MoveFocusedUp(); break;
  case TListAction::MoveDown: grid_->MoveFocusedDown(); break;
  }
}

} // namespace zv
