#pragma once

#include "playback/engine/engine.h"

#include <QImage>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

namespace zv {

class TX11PictureSurface;

// Where a picture of width x height pixels, each parN:parD wide to high, is shown in an area: as
// large as fits with its display shape kept, centred; the rest of the area stays black.
QRect FitPicture(QSize area, int width, int height, int parN, int parD);
// The point of a picture of width x height pixels, shown stretched over `shown`, that lies under
// `at`; none outside the picture.
std::optional<QPointF> PicturePoint(const QRect& shown, int width, int height, QPointF at);

// Shows the pictures of the video renderer. It is an ordinary widget, not a native child window,
// so whatever is drawn over it (the OSD) and screen grabs work on every display, offscreen too.
// On X11, while nothing of the window lies over the picture, the renderer's thread puts each
// picture straight into the window (TX11PictureSurface) instead of waking the window's thread to
// paint it; any change of the window's widgets sends pictures through paints again until a paint
// finds the way free. Mouse and keys pass through to the window that holds it.
class TVideoWidget : public QWidget, public eng::IVideoOutput {
public:
  explicit TVideoWidget(QWidget* parent = nullptr);
  ~TVideoWidget() override;

  // Called on the renderer's streaming thread: keeps the picture, and puts it into the window or
  // asks for a repaint.
  void PresentFrame(eng::TVideoFrame frame) override;
  void ClearFrame() override;

  // A copy of the picture shown now (empty without one), at its own size, or of the part of it
  // given in its own pixels.
  QImage CurrentImage(std::optional<QRect> part = std::nullopt) const;
  QSize FrameSize() const;
  // The picture's size with its pixel shape applied (wider pixels widen it); empty without one.
  QSize DisplaySize() const;
  // Where the picture goes, as the video properties place it (it may reach past the widget);
  // without a place it is fitted into the widget with its shape kept.
  void SetPictureRect(std::optional<QRect> rect);
  std::optional<QRect> PictureRect() const { return placed_; }
  // The picture's own pixel under a point of the widget (DVD menu buttons); none off the picture.
  std::optional<QPointF> PicturePointAt(QPoint at) const;
  uint64_t FramesPainted() const { return painted_.load(); }
  // Of them, those put straight into the window from the renderer's thread.
  uint64_t DirectPuts() const { return directPuts_.load(); }
  // Pictures of the current renderer that were shown, and those that never were: dropped by the
  // renderer as too late, or replaced by the next one before the window painted them; the size
  // the last one was shown at; the CPU seconds the process had used when the first one was painted
  // (0 before it was), which tells how quickly a film shows.
  struct TPictureStats {
    uint64_t shown = 0, dropped = 0;
    QSize size;
    double firstCpu = 0;
  };
  TPictureStats PictureStats() const;

protected:
  void paintEvent(QPaintEvent* e) override;

private:
  void RequestRepaint();
  // Puts the picture straight into the window from the renderer's thread, where the last paint
  // found that possible; false to paint it the usual way.
  bool PutDirect(const eng::TVideoFrame& f);
  // Counts a picture as shown; lock_ held.
  void NoteShownLocked(const eng::TVideoFrame& f, QRect picture);
  // Where the picture goes now; lock_ held.
  QRect PictureRectLocked() const;
  bool DrawVisiblePart(QPainter& p, const eng::TVideoFrame& f, const QRect& picture);

  QObject* repaint_; // receives the repaint requests of the streaming thread, dies with the widget
  mutable std::mutex lock_;
  eng::TVideoFrame frame_;
  QImage scratch_; // the converted picture when it cannot be written into the window's buffer
  std::optional<QRect> placed_;
  // The picture's place when the whole widget was last painted, black around it (UI thread).
  QRect surroundedPicture_;
  std::atomic<bool> repaintPending_{false};
  // Pictures straight into the window (X11): where they go, as the last paint found it possible,
  // guarded by directLock_ (taken before lock_ where both are).
  struct TDirect {
    uint32_t window = 0; // none: pictures go through paints
    QPoint origin;       // the widget's origin in the window
    QRect picture;
    int width = 0, height = 0, parN = 0, parD = 0; // of the picture placed so
  };
  // Whether the picture, at `picture`, may be put straight into the window: the widget shown, the
  // picture inside it and inside its parents, nothing of the window over it.
  bool DirectPossible(const QRect& picture) const;
  void FindDirect(const eng::TVideoFrame& f, const QRect& picture);
  // Sends pictures through paints; whether they went straight until now.
  bool StopDirect();
  bool eventFilter(QObject* watched, QEvent* e) override;
  void IdleCheck();

  std::mutex directLock_;
  TDirect direct_;
  std::unique_ptr<TX11PictureSurface> surface_;
  bool surfaceTried_ = false;
  // Pictures put straight, and whether the window's own buffer lags behind them (it is painted
  // again once they stop, so that a window uncovering ours or a pause shows the last one).
  std::atomic<uint64_t> directPuts_{0};
  std::atomic<bool> bufferBehind_{false};
  uint64_t putsSeen_ = 0; // UI thread
  QTimer* idle_;
  std::atomic<uint64_t> painted_{0};
  // Guarded by lock_.
  uint64_t shownSequence_ = 0, shown_ = 0, replaced_ = 0;
  QSize shownSize_;
  double firstCpu_ = 0;
};

} // namespace zv
