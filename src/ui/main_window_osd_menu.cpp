// The main window's popup menu and OSD texts: fonts, faces and layout, and what the menu shows.
#include "prefs/pref_read.h"
#include "ui/main_window.h"

#include "commands/command_codes.h"
#include "commands/model_manager.h"
#include "core/text_util.h"
#include "mediainfo/media_info.h"
#include "platform/language_names.h"
#include "playback/audio_props.h"
#include "playback/direct_show_helper.h"
#include "playback/video_props.h"
#include "playlist/playlist.h"
#include "prefs/xml_prefs.h"
#include "skin/language_manager.h"
#include "skin/opti_builder.h"
#include "skin/plain_text.h"
#include "ui/alert.h"
#include "ui/builtin_bars.h"
#include "ui/osd_panel.h"
#include "ui/play_grid.h"
#include "ui/popup_menu.h"
#include "ui/video_panel.h"
#include "ui/video_widget.h"
#include "ui/zv_caption.h"

#include <QContextMenuEvent>

namespace zv {

// ---------------------------------------------------------------------------------------------
// The mouse on the video area

void TfrMain::OpenMenu(QPoint at, bool overPlaylist, bool fromTray) {
  menuOpen_ = true;
  UpdatePointer();
  menu_->Open(at, PlaylistFormWanted(overPlaylist, fromTray));
}

void TfrMain::contextMenuEvent(QContextMenuEvent* e) {
  // The control panel, the caption and the playlist panel open the menu; the video area has its
  // own setting (Mouse.Right).
  QWidget* under = childAt(mapFromGlobal(e->globalPos()));
  if (!under || under == panel_ || panel_->isAncestorOf(under)) {
    e->ignore();
    return;
  }
  OpenMenu(e->globalPos(), under == plistPanel_ || plistPanel_->isAncestorOf(under), false);
  e->accept();
}

void TfrMain::ApplyFonts() {
  IPrefs* p = ctx_.prefs;
  osd_[0]->SetFontAndColour(StoredFont(p, "OSD.Info.Font.Family", "OSD.Info.Font.Size", "OSD.Info.Font.Bold"),
                            StoredColour(p, "OSD.Info.Font.Color", 14539042));
  const QFont subs = SubtitlePrefFont(p);
  const QColor subsColour = SubtitlePrefColour(p);
  const bool solid = PrefBool(p, "OSD.BG.IsColor");
  const QColor bg = StoredColour(p, "OSD.BG.Color", 0);
  for (int i = 0; i < 3; ++i) {
    if (i > 0)
      osd_[i]->SetFontAndColour(subs, subsColour);
    osd_[i]->SetBackground(solid, bg);
  }
  osd_[0]->SetAlignment(InfoAlignment(PrefInt(p, "OSD.Info.Pos")));
  LayoutOsd();
}

void TfrMain::SetOsdText(int which, const std::string& text) {
  if (which < 0 || which > 2)
    return;
  // Text of files and streams: decoded, bounded like all outside text, and painted as characters.
  osd_[which]->SetText(OutsideText(OsdText(text, OsdFace(which).charset)).toStdString());
}

void TfrMain::SetSubtitleFace(int stream, const QFont& font, QColor colour) {
  if (stream < 0 || stream > 1)
    return;
  osd_[stream + 1]->SetFontAndColour(font, colour);
  LayoutOsd();
}

TOsdFace TfrMain::OsdFace(int which) const {
  TOsdFace face;
  which = std::clamp(which, 0, 2);
  face.font = osd_[which]->TextFont();
  face.colour = osd_[which]->TextColour();
  face.charset = PrefInt(ctx_.prefs, which == 0 ? "OSD.Info.Font.Charset" : "Subtitles.Charset");
  face.alignment = osd_[0]->Alignment();
  return face;
}

void TfrMain::LayoutOsd() {
  if (!osd_[0])
    return;
  const int w = panel_->width(), h = panel_->height();
  const bool overlay = fullScreen_ && overlayShown_;
  // The picture's free part: below the caption and above the control panel when they lie over it.
  int top = 0, bottom = h;
  if (overlay) {
    // The panels lie beside the picture in the window, not inside it: through the window's frame.
    const auto inPicture = [this](QWidget* part, QPoint p) { return panel_->mapFrom(this, part->mapTo(this, p)); };
    if (!caption_->isHidden())
      top = inPicture(caption_, QPoint(0, caption_->height())).y();
    if (!cpanel_->isHidden())
      bottom = inPicture(cpanel_, QPoint(0, 0)).y();
  }
  TOSDPanel* info = osd_[0];
  info->Place(0, w, OsdBottomAnchored(info->Alignment()) ? bottom - 1 : top + 1);
  for (int i = 1; i < 3; ++i) {
    const std::string model = "App.Subs.VPos" + std::to_string(i - 1);
    const int vpos = ctx_.models && ctx_.models->GetModel(model)
                         ? ctx_.models->GetInt(model)
                         : PrefInt(ctx_.prefs, i == 1 ? "Subtitles.Pos1" : "Subtitles.Pos2");
    TOsdAnchor a = SubtitleAnchor(std::clamp(vpos, 0, 100), h);
    osd_[i]->SetAlignment(a.alignment);
    // In the overlay the text stays clear of the panels over the picture.
    if (overlay)
      a.y = a.alignment == 1 ? std::min(a.y, bottom) : std::max(a.y, top);
    osd_[i]->Place(0, w, a.y);
  }
}

QColor TfrMain::PictureCentreColour() const {
  // A 10 x 10 block of the picture under the window's centre: its four inner corners alike make a
  // flat colour. Only that block is read from the frame, so that nothing is laid out or painted
  // for it.
  const TVideoWidget* video = panel_->Video();
  const QSize size = panel_->VideoShown() ? video->FrameSize() : QSize();
  if (size.isEmpty() || video->width() <= 0 || video->height() <= 0)
    return Qt::black;
  const QPoint c = video->mapFrom(this, QPoint(width() / 2, height() / 2));
  const QRect block(c.x() * size.width() / video->width() - 5, c.y() * size.height() / video->height() - 5, 10, 10);
  if (!QRect(QPoint(0, 0), size).contains(block))
    return Qt::black;
  const QImage b = video->CurrentImage(block);
  if (b.size() != block.size())
    return Qt::black;
  const QRgb p = b.pixel(1, 1);
  return b.pixel(1, 8) == p && b.pixel(8, 1) == p && b.pixel(8, 8) == p ? QColor(p) : QColor(Qt::black);
}

std::vector<std::pair<int64_t, std::string>> TfrMain::Chapters() const {
  std::vector<std::pair<int64_t, std::string>> list;
  if (ctx_.dsh && ctx_.dsh->Graph())
    for (const eng::TChapter& c : ctx_.dsh->Chapters())
      list.emplace_back(c.start, c.title);
  return list;
}

std::vector<int64_t> TfrMain::ChapterStarts() const {
  std::vector<int64_t> starts;
  for (const auto& [start, title] : Chapters())
    starts.push_back(start);
  return starts;
}

TMenuFacts TfrMain::MenuFacts() const {
  TMenuFacts f;
  f.fileOpen = FileOpen();
  f.video = f.fileOpen && ctx_.dsh && ctx_.dsh->HasVideo();
  f.dvd = f.fileOpen && ctx_.dsh && ctx_.dsh->isDVD;
  if (f.dvd) {
    f.dvdTitles = ctx_.dsh->DVDTitleCount();
    ctx_.dsh->DVDAudioLanguages();
    f.dvdLanguages = ctx_.dsh->DVDLanguageNames();
  }
  if (f.fileOpen)
    f.chapters = Chapters();
  if (f.fileOpen && ctx_.dsh->Graph())
    for (const eng::TSubtitleTrack& t : ctx_.dsh->Graph()->SubtitleTracks())
      f.subtitleTracks.emplace_back(TrackCaption(t.index, t.language, t.title),
                                    t.picture ? ctx_.dsh->Graph()->PictureSubtitlesShown(t.index)
                                              : Host().SubtitleTrackShown(0) == t.index ||
                                                    Host().SubtitleTrackShown(1) == t.index);
  if (ctx_.playlist) {
    f.entries = ctx_.playlist->Count();
    f.current = ctx_.playlist->CurrentIndex();
  }
  f.selected = grid_ ? grid_->Logic().FocusEntry() : f.current;
  f.playlistPanelShown = PlaylistPanelShown();
  f.playlistExternal = PrefBool(ctx_.prefs, "Playlist.External");
  f.drives = Host().Drives();
  return f;
}

bool TfrMain::MenuChecked(int code) const {
  switch (code) {
  case cmdShowSubtitles: return osd_[1] && osd_[1]->isVisible(); // the first stream's panel
  case cmdHibernateWhenDone: return ctx_.playlist && ctx_.playlist->hibernateWhenDone;
  case cmdPowerOffWhenDone: return ctx_.playlist && ctx_.playlist->powerOffWhenDone;
  default: break;
  }
  if (code >= cmdAspectAsIs && code <= cmdAspectFree) {
    if (!props_)
      return false;
    int x = 0, y = 0;
    props_->AspectRatio(x, y);
    const bool wide = x == 16 && y == 9, tv = x == 4 && y == 3;
    switch (code) {
    case cmdAspectAsIs: return x == 0 && y == 0;
    case cmdAspect16x9: return wide;
    case cmdAspect4x3: return tv;
    case cmdAspectByWidth: return x == 1 && y == 0;
    case cmdAspectByHeight: return x == 0 && y == 1;
    case cmdAspectFree: return x < 0 && y < 0;
    default: return x > 0 && y > 0 && !wide && !tv; // the custom ratio
    }
  }
  const THoverButton* b = Button(code);
  return b && b->Checked();
}

bool TfrMain::SubtitleShown(int stream) const { return (stream == 0 || stream == 1) && osd_[stream + 1]->isVisible(); }

double TfrMain::SubtitlePointSize() const { return osd_[1]->TextFont().pointSizeF(); }

} // namespace zv
