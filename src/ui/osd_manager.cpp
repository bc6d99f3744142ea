/*
 * Keeps three on-screen texts (slot 0 is the info message, slots 1 and 2 are the two subtitle
 * streams) and sends each one to one of two places. Normally each text goes to its panel in the
 * view. When VideoOverlay finds an overlay list, each text is instead rendered to a bitmap item,
 * and Publish replaces the overlay's whole list with those items. Tick drives everything: it first
 * lets FollowVideoMode notice a picture that came, went or changed size, then counts down the info
 * message, then asks the subtitle model for the texts at the current position. published_ weakly
 * remembers the overlay that last got a list, so a later mode change can empty it.
 */
#include "ui/osd_manager.h"
#include "prefs/pref_read.h"

#include "core/prefs_access.h"
#include "core/text_util.h"
#include "playback/direct_show_helper.h"
#include "skin/plain_text.h"
#include "subtitles/subtitle_model.h"
#include "ui/osd_logic.h"

#include <algorithm>

namespace zv {

// Both lambdas capture the raw helper pointer; a null helper gives no overlay and a size of false.
TOsdVideoOut VideoOutOf(TDirectShowHelper* dsh) {
  TOsdVideoOut out;
  out.overlay = [dsh]() -> std::shared_ptr<TYVOSD> {
    const std::shared_ptr<TVideoProcSettings> s = dsh ? dsh->VideoProcessorSettings() : nullptr;
    return s ? s->osd : nullptr;
  };
  // Reports false while there is no graph or no video, which sends VideoOverlay back to panel
  // mode.
  out.size = [dsh](int& width, int& height) {
    if (!dsh || !dsh->Graph() || !dsh->HasVideo())
      return false;
    width = dsh->VideoWidth();
    height = dsh->VideoHeight();
    return true;
  };
  return out;
}

TOSDManager::TOSDManager(IPrefs* prefs, IOsdView* view, TSubtitlesModel* subtitles, std::function<int64_t()> position)
    : prefs_(prefs), view_(view), subtitles_(subtitles), position_(std::move(position)) {}

void TOSDManager::ShowInfo(const std::string& text) {
  // Only the exact text "0" turns messages off; any other stored value, even an empty one, shows
  // them.
  if (PrefText(prefs_, "OSD.Info.Show") == "0")
    return;
  // Seconds become ticks of the 100 ms tick, e.g. a duration of 3 gives 30; a negative duration is
  // clamped to 0, which clears the text instead.
  infoTicks_ = std::max(PrefInt(prefs_, "OSD.Info.Duration"), 0) * 10;
  SetInfoText(infoTicks_ == 0 ? std::string() : text);
}

void TOSDManager::Tick() {
  // Runs first so that the texts set below go wherever the picture is now.
  FollowVideoMode();
  // Counts down only while positive, so the message is cleared exactly once, on the tick that
  // reaches 0.
  if (infoTicks_ > 0 && --infoTicks_ == 0)
    SetInfoText({});
  if (!subtitles_) {
    SetSubText0({});
    SetSubText1({});
    return;
  }
  const bool loaded = !subtitles_->NoneLoaded();
  if (view_)
    view_->SetSubtitleIndicator(loaded);
  if (!loaded) {
    SetSubText0({});
    SetSubText1({});
    return;
  }
  // If the position source throws, position 0 is used, so the exception never leaves Tick.
  int64_t position = 0;
  try {
    position = position_ ? position_() : 0;
  } catch (const std::exception&) {
    position = 0;
  }
  SetSubText0(subtitles_->Stream0().GetText(position));
  SetSubText1(subtitles_->Stream1().GetText(position));
}

void TOSDManager::Set(int which, const std::string& text) {
  // Tick sets both subtitle texts every 100 ms, so an unchanged text must do nothing here.
  if (texts_[which] == text)
    return;
  texts_[which] = text;
  // When the mode changed, FollowVideoMode has already redrawn all three slots with the new text.
  if (FollowVideoMode())
    return;
  // The mode is as it was: the list published last, at the size it was made for.
  const std::shared_ptr<TYVOSD> overlay = videoMode_ ? published_.lock() : nullptr;
  // If the published list has expired, the overlay is null and the text goes to its panel.
  Show(which, overlay, videoWidth_, videoHeight_);
  if (overlay)
    Publish(overlay);
}

std::shared_ptr<TYVOSD> TOSDManager::VideoOverlay(int& width, int& height) const {
  // A missing callback, or the preference being anything other than "1", means panel mode.
  if (!videoOut_.overlay || !videoOut_.size || PrefText(prefs_, "OSD.WithVideo") != "1")
    return nullptr;
  std::shared_ptr<TYVOSD> overlay = videoOut_.overlay();
  if (!overlay || !videoOut_.size(width, height) || width <= 0 || height <= 0)
    return nullptr;
  return overlay;
}

bool TOSDManager::FollowVideoMode() {
  int width = 0, height = 0;
  const std::shared_ptr<TYVOSD> overlay = VideoOverlay(width, height);
  const std::shared_ptr<TYVOSD> old = published_.lock();
  // Nothing changed if the overlay object and the mode flag are the same and, in video mode only,
  // the size is the same too.
  if (overlay == old && (overlay != nullptr) == videoMode_ &&
      (!overlay || (width == videoWidth_ && height == videoHeight_)))
    return false;
  // Leaving a picture that still plays: nothing stays burned into it.
  if (old && old != overlay)
    old->Replace({});
  // Left empty in panel mode, so the next call compares against null.
  published_.reset();
  videoMode_ = overlay != nullptr;
  videoWidth_ = width;
  videoHeight_ = height;
  for (int which = 0; which < 3; ++which)
    Show(which, overlay, width, height);
  if (overlay)
    Publish(overlay);
  return true;
}

void TOSDManager::Show(int which, const std::shared_ptr<TYVOSD>& overlay, int width, int height) {
  // Panel mode: the bitmap is dropped and the view shows the plain text.
  if (!overlay) {
    items_[which] = {};
    if (view_)
      view_->SetOsdText(which, texts_[which]);
    return;
  }
  // Video mode: the panel is emptied (which hides it) before the bitmap is made.
  if (view_)
    view_->SetOsdText(which, {});
  Rebuild(which, width, height);
}

void TOSDManager::Rebuild(int which, int width, int height) {
  items_[which] = {};
  // With no text or no view the slot has no image, and Publish skips it.
  if (texts_[which].empty() || !view_)
    return;
  const TOsdFace face = view_->OsdFace(which);
  const std::string text = OutsideText(OsdText(texts_[which], face.charset)).toStdString();
  const QImage bitmap = painter_.RenderText(text, face.font, face.colour, width, face.alignment);
  if (!creator_)
    creator_.emplace();
  // The row stride is given in 32-bit pixels, e.g. 5120 bytes per line gives 1280.
  items_[which].image =
      creator_->CreateImage(reinterpret_cast<const uint32_t*>(bitmap.constBits()), bitmap.width(), bitmap.height(),
                            static_cast<size_t>(bitmap.bytesPerLine()) / 4, TOSDPainter::kKey);
  // Only the subtitle slots are placed: slot 1 follows Stream0 and slot 2 follows Stream1. Their
  // VPos is clamped to 0–100. With alignment 1 the anchor is the bitmap's bottom, e.g. a.y of 500
  // and a bitmap 60 high give y 440. The info item keeps y 0.
  if (which > 0 && subtitles_) {
    const TSubStreamModel& stream = which == 1 ? subtitles_->Stream0() : subtitles_->Stream1();
    const TOsdAnchor a = SubtitleAnchor(std::clamp(stream.VPos(), 0, 100), height);
    items_[which].y = a.alignment == 1 ? a.y - bitmap.height() : a.y;
  }
}

void TOSDManager::Publish(const std::shared_ptr<TYVOSD>& overlay) {
  std::vector<TYVOSD::TItem> list;
  for (const TVideoItem& item : items_)
    if (item.image)
      list.push_back({1, item.y, item.image});
  overlay->Replace(std::move(list));
  published_ = overlay;
}

} // namespace zv
