#include "ui/video_widget.h"

#include "core/text_util.h"
#include "core/tsan_annotations.h"
#include "platform/x11_picture_surface.h"
#include "ui/qt_dispatcher.h"

#include <QCoreApplication>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QWindow>
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

static_assert(std::endian::native == std::endian::little, "BGRx pictures are drawn as RGB32");

namespace zv {

TVideoWidget::TVideoWidget(QWidget* parent)
    : QWidget(parent), repaint_(new TWorkReceiver(this)), idle_(new QTimer(this)) {
  idle_->setInterval(200);
  connect(idle_, &QTimer::timeout, this, [this] { IdleCheck(); });
  // Whatever moves, shows or hides in the window may lie over the picture or move it.
  if (QCoreApplication* app = QCoreApplication::instance())
    app->installEventFilter(this);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::NoFocus);
  setAutoFillBackground(false);
}

TVideoWidget::~TVideoWidget() {
  if (QCoreApplication* app = QCoreApplication::instance())
    app->removeEventFilter(this);
  std::lock_guard<std::mutex> guard(directLock_);
  direct_ = {};
  surface_.reset();
}

void TVideoWidget::RequestRepaint() {
  // One queued repaint at a time, however fast the pictures come.
  if (repaintPending_.exchange(true))
    return;
  PostWork(repaint_, [this] {
    repaintPending_.store(false);
    // A new picture where the last one was: the black around it stays as painted, and neither it
    // nor the window's buffer around the picture is painted or sent to the display again.
    QRect picture;
    {
      std::lock_guard<std::mutex> guard(lock_);
      picture = PictureRectLocked();
    }
    if (!picture.isEmpty() && picture == surroundedPicture_)
      update(picture & rect());
    else
      update();
  });
}

QRect TVideoWidget::PictureRectLocked() const {
  if (frame_.Empty())
    return {};
  return placed_ ? *placed_ : FitPicture(size(), frame_.width, frame_.height, frame_.parN, frame_.parD);
}

void TVideoWidget::PresentFrame(eng::TVideoFrame frame) {
  eng::TVideoFrame f;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (frame.sequence == 1) {
      shownSequence_ = shown_ = replaced_ = 0; // a new renderer counts anew
      firstCpu_ = 0;
    } else if (frame_.sequence != 0 && frame_.sequence != frame.sequence && frame_.sequence != shownSequence_)
      ++replaced_;
    frame_ = std::move(frame);
    f = frame_;
  }
  if (!PutDirect(f))
    RequestRepaint();
}

bool TVideoWidget::PutDirect(const eng::TVideoFrame& f) {
  if (!f.draw || f.Empty())
    return false;
  std::lock_guard<std::mutex> guard(directLock_);
  const TDirect& d = direct_;
  if (!d.window || !surface_ || d.width != f.width || d.height != f.height || d.parN != f.parN || d.parD != f.parD)
    return false;
  const QRect at = d.picture.translated(d.origin);
  if (!surface_->Put(
          d.window, at.x(), at.y(), at.width(), at.height(),
          [&f](unsigned char* bits, int stride, int w, int h) { return f.draw(bits, stride, w, h, nullptr); }))
    return false;
  {
    std::lock_guard<std::mutex> g(lock_);
    NoteShownLocked(f, d.picture);
  }
  bufferBehind_.store(true);
  directPuts_.fetch_add(1);
  painted_.fetch_add(1);
  return true;
}

bool TVideoWidget::DirectPossible(const QRect& picture) const {
  if (picture.isEmpty() || !rect().contains(picture) || !isVisible() || devicePixelRatioF() != 1.0)
    return false;
  // Up to the window: the picture within each parent, and no shown widget stacked over it there.
  const QWidget* w = this;
  while (!w->isWindow()) {
    const QWidget* parent = w->parentWidget();
    if (!parent)
      return false;
    if (!QRect(mapFrom(parent, QPoint(0, 0)), parent->size()).contains(picture))
      return false;
    bool above = false;
    for (const QObject* o : parent->children()) {
      if (o == w) {
        above = true;
        continue;
      }
      if (!above || !o->isWidgetType())
        continue;
      const auto* sibling = static_cast<const QWidget*>(o);
      if (!sibling->isWindow() && !sibling->isHidden() &&
          QRect(mapFrom(parent, sibling->pos()), sibling->size()).intersects(picture))
        return false;
    }
    w = parent;
  }
  return w->windowHandle() != nullptr && !w->testAttribute(Qt::WA_TranslucentBackground);
}

void TVideoWidget::FindDirect(const eng::TVideoFrame& f, const QRect& picture) {
  std::lock_guard<std::mutex> guard(directLock_);
  direct_ = {};
  if (!f.draw || picture.isEmpty())
    return;
  if (!surfaceTried_) {
    surfaceTried_ = true;
    // ZELVAR_VIDEO_DIRECT=0 keeps every picture on the paint path (for comparing the two).
    const char* off = std::getenv("ZELVAR_VIDEO_DIRECT");
    if (!(off && std::strcmp(off, "0") == 0))
      surface_ = TX11PictureSurface::Open();
  }
  if (!surface_ || !DirectPossible(picture))
    return;
  direct_ = {static_cast<uint32_t>(window()->winId()),
             mapTo(window(), QPoint(0, 0)),
             picture,
             f.width,
             f.height,
             f.parN,
             f.parD};
  if (!idle_->isActive())
    idle_->start();
}

bool TVideoWidget::StopDirect() {
  std::lock_guard<std::mutex> guard(directLock_);
  const bool was = direct_.window != 0;
  direct_ = {};
  return was;
}

void TVideoWidget::IdleCheck() {
  bool on;
  {
    std::lock_guard<std::mutex> guard(directLock_);
    on = direct_.window != 0;
  }
  const uint64_t puts = directPuts_.load();
  if (puts != putsSeen_) {
    putsSeen_ = puts; // still coming
    return;
  }
  // The pictures stopped (a pause, the end): the window's buffer takes the last one, so that what
  // uncovers the window shows it and not an older one.
  if (bufferBehind_.load())
    update();
  else if (!on)
    idle_->stop();
}

bool TVideoWidget::eventFilter(QObject* watched, QEvent* e) {
  // Only the events of this window and its widgets are read: others, such as the work handed to
  // the window's thread, are posted from other threads (whose hand-over marks the event as below).
  const bool widget = watched->isWidgetType();
  QWidget* top = window();
  if (widget ? static_cast<QWidget*>(watched)->window() != top : watched != top->windowHandle())
    return false;
  ZV_TSAN_ACQUIRE(e);
  switch (e->type()) {
  case QEvent::Move:
  case QEvent::Resize:
  case QEvent::Show:
  case QEvent::Hide:
  case QEvent::ZOrderChange:
  case QEvent::ParentChange:
  case QEvent::WindowStateChange:
  case QEvent::WinIdChange:
    // The window itself moving on the screen moves nothing inside it.
    if (widget && !(e->type() == QEvent::Move && watched == top) && StopDirect())
      update(); // the next paint finds out whether the way is still free
    break;
  case QEvent::Expose:
    if (widget)
      break;
    // A window no longer shown (minimised, another desktop) gets no pictures; shown again, its
    // paint finds the way again.
    if (!top->windowHandle()->isExposed())
      StopDirect();
    // The window's buffer is what the server shows of an uncovered window: it takes the last
    // picture first.
    else if (bufferBehind_.load())
      update();
    break;
  default: break;
  }
  return false;
}

void TVideoWidget::NoteShownLocked(const eng::TVideoFrame& f, QRect picture) {
  if (f.sequence == 0 || f.sequence == shownSequence_)
    return;
  shownSequence_ = f.sequence;
  if (++shown_ == 1) {
    timespec cpu{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    firstCpu_ = static_cast<double>(cpu.tv_sec) + static_cast<double>(cpu.tv_nsec) / 1e9;
  }
  shownSize_ = picture.size();
}

void TVideoWidget::ClearFrame() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    frame_ = eng::TVideoFrame{};
  }
  StopDirect();
  RequestRepaint();
}

QImage TVideoWidget::CurrentImage(std::optional<QRect> part) const {
  eng::TVideoFrame f;
  {
    std::lock_guard<std::mutex> guard(lock_);
    f = frame_;
  }
  if (f.Empty())
    return {};
  const QRect whole(0, 0, f.width, f.height);
  const QRect wanted = part ? *part & whole : whole;
  if (wanted.isEmpty())
    return {};
  if (f.data)
    return QImage(f.data, f.width, f.height, f.stride, QImage::Format_RGB32).copy(wanted);
  // A part is drawn from an even column and row (where chroma samples begin), then cut.
  const QRect drawn = wanted == whole ? whole : QRect(QPoint(wanted.x() & ~1, wanted.y() & ~1), wanted.bottomRight());
  QImage img(drawn.size(), QImage::Format_RGB32);
  const eng::TPictureRect r{drawn.x(), drawn.y(), drawn.width(), drawn.height()};
  if (!f.draw(img.bits(), static_cast<int>(img.bytesPerLine()), drawn.width(), drawn.height(),
              drawn == whole ? nullptr : &r))
    return {};
  return drawn == wanted ? img : img.copy(wanted.translated(-drawn.topLeft()));
}

TVideoWidget::TPictureStats TVideoWidget::PictureStats() const {
  std::lock_guard<std::mutex> guard(lock_);
  return {shown_, replaced_ + frame_.lateDrops, shownSize_, firstCpu_};
}

QSize TVideoWidget::FrameSize() const {
  std::lock_guard<std::mutex> guard(lock_);
  return frame_.Empty() ? QSize() : QSize(frame_.width, frame_.height);
}

QSize TVideoWidget::DisplaySize() const {
  std::lock_guard<std::mutex> guard(lock_);
  if (frame_.Empty())
    return {};
  const int parN = frame_.parN > 0 && frame_.parD > 0 ? frame_.parN : 1;
  const int parD = frame_.parN > 0 && frame_.parD > 0 ? frame_.parD : 1;
  return QSize(
      static_cast<int>(std::clamp<int64_t>(RoundHalfEven(static_cast<double>(frame_.width) * parN / parD), 1, 1 << 20)),
      frame_.height);
}

void TVideoWidget::SetPictureRect(std::optional<QRect> rect) {
  if (rect == placed_)
    return;
  placed_ = rect;
  StopDirect();
  update();
}

QRect FitPicture(QSize area, int width, int height, int parN, int parD) {
  if (area.isEmpty() || width <= 0 || height <= 0)
    return {};
  if (parN <= 0 || parD <= 0)
    parN = parD = 1;
  // Display width to height of the picture, compared with the area's without dividing.
  double shape = static_cast<double>(width) * parN / (static_cast<double>(height) * parD);
  int w = area.width(), h = area.height();
  if (static_cast<double>(w) > shape * h)
    w = static_cast<int>(std::clamp<int64_t>(RoundHalfEven(shape * h), 1, area.width()));
  else
    h = static_cast<int>(std::clamp<int64_t>(RoundHalfEven(w / shape), 1, area.height()));
  return QRect((area.width() - w) / 2, (area.height() - h) / 2, w, h);
}

std::optional<QPointF> PicturePoint(const QRect& shown, int width, int height, QPointF at) {
  if (shown.isEmpty() || width <= 0 || height <= 0)
    return std::nullopt;
  const double x = (at.x() - shown.x()) * width / shown.width(), y = (at.y() - shown.y()) * height / shown.height();
  if (x < 0 || y < 0 || x >= width || y >= height)
    return std::nullopt;
  return QPointF(x, y);
}

std::optional<QPointF> TVideoWidget::PicturePointAt(QPoint at) const {
  std::lock_guard<std::mutex> guard(lock_);
  const eng::TVideoFrame& f = frame_;
  if (f.Empty())
    return std::nullopt;
  const QRect shown = placed_ ? *placed_ : FitPicture(size(), f.width, f.height, f.parN, f.parD);
  return PicturePoint(shown, f.width, f.height, at);
}

namespace {
// The window buffer a painter writes to, when the picture can be converted straight into it: a
// 32-bit image, the widget whole in it at a plain offset. `offset` is where the widget's origin lies
// in the buffer.
uchar* DirectTarget(QPainter& p, const QRect& widget, int& stride, QPoint& offset) {
  QPaintDevice* device = p.paintEngine() ? p.paintEngine()->paintDevice() : nullptr;
  if (!device || device->devType() != QInternal::Image)
    return nullptr;
  auto* image = static_cast<QImage*>(device);
  if (image->format() != QImage::Format_RGB32 && image->format() != QImage::Format_ARGB32_Premultiplied &&
      image->format() != QImage::Format_ARGB32)
    return nullptr;
  QTransform t = p.deviceTransform();
  if (t.type() > QTransform::TxTranslate)
    return nullptr;
  offset = QPoint(static_cast<int>(t.dx()), static_cast<int>(t.dy()));
  if (!image->rect().contains(widget.translated(offset)))
    return nullptr;
  stride = static_cast<int>(image->bytesPerLine());
  return image->bits();
}

// What lies over the picture and is not painted again with it (the panels of the on-screen display
// are kept in the window's buffer): saved before the picture is written over it, put back after.
class TKeptAreas {
public:
  TKeptAreas(uchar* bits, int stride, const QRegion& areas) : bits_(bits), stride_(stride), areas_(areas) {
    for (const QRect& r : areas_)
      for (int y = r.top(); y <= r.bottom(); ++y) {
        const uchar* row = bits_ + static_cast<qsizetype>(y) * stride_ + static_cast<qsizetype>(r.left()) * 4;
        saved_.insert(saved_.end(), row, row + static_cast<qsizetype>(r.width()) * 4);
      }
  }
  void Restore() const {
    size_t at = 0;
    for (const QRect& r : areas_)
      for (int y = r.top(); y <= r.bottom(); ++y, at += static_cast<size_t>(r.width()) * 4)
        std::memcpy(bits_ + static_cast<qsizetype>(y) * stride_ + static_cast<qsizetype>(r.left()) * 4,
                    saved_.data() + at, static_cast<size_t>(r.width()) * 4);
  }

private:
  uchar* bits_;
  int stride_;
  QRegion areas_;
  std::vector<uchar> saved_;
};
} // namespace

static int64_t Area(const QRegion& r) {
  int64_t a = 0;
  for (const QRect& rect : r)
    a += static_cast<int64_t>(rect.width()) * rect.height();
  return a;
}

bool TVideoWidget::DrawVisiblePart(QPainter& p, const eng::TVideoFrame& f, const QRect& picture) {
  // Zoomed past the widget: only the part of the picture inside it is converted and scaled, from
  // an even column and row of the picture, and placed where that part of the picture lies.
  const QRect visible = picture & rect();
  if (visible.isEmpty())
    return true;
  const double kx = static_cast<double>(f.width) / picture.width(),
               ky = static_cast<double>(f.height) / picture.height();
  const int x0 = static_cast<int>(std::floor((visible.left() - picture.left()) * kx)) & ~1;
  const int y0 = static_cast<int>(std::floor((visible.top() - picture.top()) * ky)) & ~1;
  const int x1 = std::min(f.width, static_cast<int>(std::ceil((visible.right() + 1 - picture.left()) * kx)));
  const int y1 = std::min(f.height, static_cast<int>(std::ceil((visible.bottom() + 1 - picture.top()) * ky)));
  if (x1 <= x0 || y1 <= y0)
    return true;
  const auto at = [](int from, int i, double k) { return from + static_cast<int>(RoundHalfEven(i / k)); };
  const QRect target(QPoint(at(picture.left(), x0, kx), at(picture.top(), y0, ky)),
                     QPoint(at(picture.left(), x1, kx) - 1, at(picture.top(), y1, ky) - 1));
  if (target.isEmpty())
    return true;
  if (scratch_.size() != target.size())
    scratch_ = QImage(target.size(), QImage::Format_RGB32);
  const eng::TPictureRect part{x0, y0, x1 - x0, y1 - y0};
  if (!f.draw(scratch_.bits(), static_cast<int>(scratch_.bytesPerLine()), target.width(), target.height(), &part))
    return false;
  p.drawImage(target.topLeft(), scratch_);
  return true;
}

void TVideoWidget::paintEvent(QPaintEvent* e) {
  QPainter p(this);
  eng::TVideoFrame f;
  QRect picture;
  // Cleared before the picture is taken: one put after it leaves the buffer behind again.
  const bool behind = bufferBehind_.exchange(false);
  {
    std::lock_guard<std::mutex> guard(lock_);
    f = frame_; // shares the picture; it stays mapped while painted
    picture = PictureRectLocked();
    NoteShownLocked(f, picture);
  }
  if (behind && !QRegion(picture).subtracted(e->region()).isEmpty())
    bufferBehind_.store(true);
  FindDirect(f, picture);
  if (picture.isEmpty()) {
    surroundedPicture_ = QRect();
    p.fillRect(rect(), Qt::black);
    return;
  }
  // Black around the picture, where this paint reaches.
  if (const QRegion around = e->region().subtracted(picture); !around.isEmpty()) {
    p.setClipRegion(around);
    p.fillRect(rect(), Qt::black);
    p.setClipping(false);
  }
  if (QRegion(rect()).subtracted(e->region()).isEmpty())
    surroundedPicture_ = picture;
  else if (picture != surroundedPicture_)
    surroundedPicture_ = QRect();
  if (!rect().contains(picture)) {
    if (f.data) {
      p.drawImage(picture, QImage(f.data, f.width, f.height, f.stride, QImage::Format_RGB32));
    } else if (!DrawVisiblePart(p, f, picture)) {
      return;
    }
    painted_.fetch_add(1);
    return;
  }
  if (f.draw) {
    // Straight into the window's buffer when the picture is painted whole but for what lies over
    // it (a part of the widget painted alone, after a window over it went away, goes the long way).
    const QRegion kept = QRegion(picture).subtracted(e->region());
    int stride = 0;
    QPoint offset;
    uchar* bits = nullptr;
    if (Area(kept) * 4 <= static_cast<int64_t>(picture.width()) * picture.height())
      bits = DirectTarget(p, rect(), stride, offset);
    if (bits) {
      const TKeptAreas keep(bits, stride, kept.translated(offset));
      const QPoint at = picture.topLeft() + offset;
      const bool drawn = f.draw(bits + static_cast<qsizetype>(at.y()) * stride + static_cast<qsizetype>(at.x()) * 4,
                                stride, picture.width(), picture.height(), nullptr);
      keep.Restore();
      if (drawn) {
        painted_.fetch_add(1);
        return;
      }
    }
  }
  if (f.data) {
    // BGRx in memory is Qt's RGB32 on little-endian machines: the picture is drawn without a copy.
    p.drawImage(picture, QImage(f.data, f.width, f.height, f.stride, QImage::Format_RGB32));
  } else {
    if (scratch_.size() != picture.size())
      scratch_ = QImage(picture.size(), QImage::Format_RGB32);
    if (!f.draw(scratch_.bits(), static_cast<int>(scratch_.bytesPerLine()), picture.width(), picture.height(),
                nullptr)) {
      p.fillRect(picture, Qt::black);
      return;
    }
    p.drawImage(picture.topLeft(), scratch_);
  }
  painted_.fetch_add(1);
}

} // namespace zv
