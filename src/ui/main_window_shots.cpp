// The main window's screen shots: of the picture, and of the skin as drawn.
#include "prefs/pref_read.h"
#include "ui/main_window.h"

#include "core/skin_text.h"
#include "core/system_helper.h"
#include "playback/direct_show_helper.h"
#include "playlist/playlist.h"
#include "skin/language_manager.h"
#include "ui/builtin_bars.h"
#include "ui/play_grid.h"
#include "ui/screen_shot.h"
#include "ui/video_panel.h"
#include "ui/video_widget.h"

#include <QApplication>
#include <filesystem>

namespace zv {

std::string TfrMain::TakeScreenShot() {
  IPlaylistPlayer* player = ctx_.playlist ? ctx_.playlist->Player() : nullptr;
  const std::string media = player ? player->OpenedFile() : std::string();
  if (!ctx_.dsh || media.empty())
    return {};
  const int64_t at = Position();
  const bool disc = ctx_.dsh->isDVD;
  const std::string base = ScreenShotBase(media);
  const std::string folder =
      ScreenShotFolder(PrefText(ctx_.prefs, "App.ScreenShotDir"), TSystemHelper::MyDocumentsDir(),
                       PrefInt(ctx_.prefs, "Video.CreateRelatedDirectoryName") == 1, base);
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  std::string file = folder + ScreenShotName(base, at);
  bool written = false;
  if (disc) {
    // A disc cannot be decoded apart from its navigator: the picture shown now is saved, with the
    // menu's highlight but without the OSD, which is painted over it separately.
    const QImage frame = panel_->Video()->CurrentImage();
    written = !frame.isNull() && WriteBmpFile(file, FromQImage(frame));
  } else {
    QApplication::setOverrideCursor(Qt::WaitCursor); // the picture is decoded anew
    written = ctx_.dsh->Snapshot(media, file, at);
    QApplication::restoreOverrideCursor();
  }
  if (!written) {
    Host().ShowOsd(Lang("OSD.ScreenShotFailed") + " " + base);
    return {};
  }
  if (PrefInt(ctx_.prefs, "App.ScreenShotJPEG") == 1)
    file = ConvertShotToJpeg(file);
  Host().ShowOsd(Lang("OSD.ScreenShot") + " " + std::filesystem::path(file).filename().string());
  return file;
}

bool TfrMain::SaveSkinShot(const std::string& path) {
  const QImage shot = grab().toImage().convertToFormat(QImage::Format_RGB32);
  // From 3 pixels inside the frame, halved: each output pixel the average of a 2 x 2 block.
  const int w = (shot.width() - 6) / 2, h = (shot.height() - 6) / 2;
  if (w <= 0 || h <= 0)
    return false;
  TBitmap32 half(w, h);
  for (int y = 0; y < h; ++y) {
    const auto* a = reinterpret_cast<const uint32_t*>(shot.constScanLine(3 + 2 * y));
    const auto* b = reinterpret_cast<const uint32_t*>(shot.constScanLine(4 + 2 * y));
    for (int x = 0; x < w; ++x) {
      const uint32_t p[4] = {a[3 + 2 * x], a[4 + 2 * x], b[3 + 2 * x], b[4 + 2 * x]};
      uint32_t out = 0xFF000000u;
      for (int shift : {16, 8, 0}) {
        uint32_t sum = 0;
        for (uint32_t q : p)
          sum += (q >> shift) & 0xFF;
        out |= (sum / 4) << shift;
      }
      half.Row(y)[x] = out;
    }
  }
  return WriteBmpFile(path, half);
}

} // namespace zv
