/*
 * Draws the Opti skin controls. Each TCanvasWidget paints by filling a fresh TBitmap32 at the
 * screen's density with its fill colour, letting the subclass Draw into it, drawing it onto the
 * widget, then letting DrawOver paint with Qt on top. TOptiWidget adds placement from pos and
 * size, right-edge anchoring of its children and a split background. The text, seeker and slider
 * repaint on the host's tick and the button when its linked model changes; each removes its
 * handler in its destructor so the host never calls a widget that is gone. Releasing the button
 * runs its model; pressing or dragging on the seeker seeks and on the slider sets the volume.
 */
#include "skin/opti_controls.h"

#include "commands/command_center.h"
#include "commands/model_manager.h"
#include "core/colour.h"
#include "core/system_helper.h"
#include "core/text_util.h"
#include "skin/bar_math.h"
#include "skin/plain_text.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

namespace zv {

QImage ImageView(const TBitmap32& b, QImage::Format format) {
  if (b.Empty())
    return {};
  // The view wraps the bitmap's pixels without copying them, four bytes a pixel, so it is good
  // only while the bitmap lives and keeps its size.
  QImage view(reinterpret_cast<const uchar*>(b.Pixels().data()), b.PixelWidth(), b.PixelHeight(), b.PixelWidth() * 4,
              format);
  // With the bitmap's scale as the device pixel ratio, a painter draws it in logical units.
  view.setDevicePixelRatio(b.Scale());
  return view;
}

// The copy owns its pixels, so it outlives the bitmap.
QImage ToQImage(const TBitmap32& b) { return ImageView(b, QImage::Format_RGB32).copy(); }

void DrawBitmap(QPainter& p, int x, int y, const TBitmap32& b) {
  // The view is drawn at once, so it need not outlive this call.
  if (!b.Empty())
    p.drawImage(x, y, ImageView(b, QImage::Format_RGB32));
}

bool DenseScreenPresent() {
  for (const QScreen* screen : QGuiApplication::screens())
    if (CanvasScale(screen->devicePixelRatio()) > 1)
      return true;
  return false;
}

TBitmap32 FromQImage(const QImage& image) {
  QImage rgb = image.convertToFormat(QImage::Format_RGB32);
  TBitmap32 b(rgb.width(), rgb.height());
  for (int y = 0; y < rgb.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
    for (int x = 0; x < rgb.width(); ++x)
      b.Row(y)[x] = row[x] | 0xFF000000u;
  }
  return b;
}

// ---------------------------------------------------------------------------------------------

TCanvasWidget::TCanvasWidget(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

// The canvas's density: twice the units' pixels on screens from 1.5 device pixels a unit (Qt
// brings 2 down to 1.5 smoothly), otherwise one.
int CanvasScale(qreal devicePixelRatio) { return devicePixelRatio >= 1.5 ? 2 : 1; }

void TCanvasWidget::paintEvent(QPaintEvent*) {
  // A widget of no width or height paints nothing.
  if (width() <= 0 || height() <= 0)
    return;
  // E.g. a screen at ratio 2 gets a canvas of scale 2, one at 1.25 a canvas of scale 1.
  TBitmap32 canvas = TBitmap32::Scaled(width(), height(), CanvasScale(devicePixelRatioF()), FillArgb());
  Draw(canvas);
  QPainter p(this);
  // Smoothing is turned on only when the canvas scale differs from the device ratio, as at 1.25 or
  // 1.75, where the canvas is stretched.
  if (canvas.Scale() != devicePixelRatioF())
    p.setRenderHint(QPainter::SmoothPixmapTransform);
  DrawBitmap(p, 0, 0, canvas);
  DrawOver(p);
}

void TCanvasWidget::enterEvent(QEnterEvent*) {
  hover_ = true;
  // Only widgets that track hover repaint when the pointer enters or leaves.
  if (trackHover_)
    update();
}

void TCanvasWidget::leaveEvent(QEvent*) {
  hover_ = false;
  if (trackHover_)
    update();
}

TOptiWidget::TOptiWidget(QWidget* parent, uint32_t colour) : TCanvasWidget(parent), colour_(colour) {}

uint32_t TOptiWidget::FillArgb() const { return ColorToArgb(colour_); }

void TOptiWidget::Place(bool hasPos, TPoint pos, bool hasSize, TPoint size) {
  const int parentWidth = parentWidget() ? parentWidget()->width() : 0;
  // An absent pos or size keeps the widget's current place or size.
  int left = x(), top = y(), w = width(), h = height();
  if (hasPos) {
    left = pos.x;
    // A negative x counts from the parent's right edge and anchors to it; e.g. parent 300 wide, x
    // -40: left 260.
    if (pos.x < 0) {
      anchorLeft_ = false;
      anchorRight_ = true;
      left = parentWidth + pos.x;
    }
    top = pos.y;
  }
  if (hasSize) {
    w = size.x;
    // A negative width stretches to the parent's right edge less that much; e.g. parent 300, left
    // 20, width -10: 270 wide.
    if (size.x < 0) {
      anchorRight_ = true;
      w = parentWidth + size.x - left;
    }
    h = size.y;
  }
  // A control is no larger than four screens, nor placed further away (a control of 20 000 x
  // 20 000 took 1.6 GB at each paint).
  const QScreen* screen = QGuiApplication::primaryScreen();
  // Without a primary screen 3840 x 2160 is assumed, holding controls to 15360 x 8640.
  const QSize most = (screen ? screen->size() : QSize(3840, 2160)) * 4;
  left = std::clamp(left, -most.width(), most.width());
  top = std::clamp(top, -most.height(), most.height());
  w = std::clamp(w, 0, most.width());
  h = std::clamp(h, 0, most.height());
  setGeometry(left, top, w, h);
  // The gap is taken after clamping and is the distance the parent's resizeEvent keeps.
  rightGap_ = parentWidth - (left + w);
}

void TOptiWidget::resizeEvent(QResizeEvent*) {
  // Children anchored to the right edge keep their distance to it.
  for (QObject* o : children()) {
    auto* c = dynamic_cast<TOptiWidget*>(o);
    if (!c || !c->anchorRight_)
      continue;
    if (c->anchorLeft_)
      c->resize(std::max(width() - c->rightGap_ - c->x(), 0), c->height());
    else
      c->move(width() - c->rightGap_ - c->width(), c->y());
  }
}

void TOptiWidget::DrawBackground(TBitmap32& canvas) {
  // Without a background bitmap only the fill colour shows.
  if (Background.Bitmap)
    TOptiResource::DrawSplit(Background, canvas, TRect{0, 0, width(), height()}, BackgroundSplit);
}

void TOptiWidget::Draw(TBitmap32& canvas) { DrawBackground(canvas); }

// ---------------------------------------------------------------------------------------------

TOptiDummy::TOptiDummy(QWidget* parent, std::string id) : TOptiWidget(parent, 0x0000FF), id_(std::move(id)) {}

void TOptiDummy::DrawOver(QPainter& p) {
  p.setPen(Qt::white);
  p.drawText(rect(), Qt::AlignCenter, OutsideText("PNL:" + id_));
}

// ---------------------------------------------------------------------------------------------

TOptiText::TOptiText(QWidget* parent, ISkinHost& host) : TOptiWidget(parent, 0x800000), host_(host) {
  // The tag (this, 0) is the key the destructor removes.
  host_.Tick().Add(THandlerKey::Tagged(this, 0), [this] { Refresh(); });
}

TOptiText::~TOptiText() { host_.Tick().Remove(THandlerKey::Tagged(this, 0)); }

void TOptiText::Refresh() {
  // Repainted only when the formatted text changes, not on every tick.
  std::string text = BoundText(host_.FormatText(template_));
  if (text == shown_)
    return;
  shown_ = std::move(text);
  update();
}

void TOptiText::Draw(TBitmap32& canvas) {
  DrawBackground(canvas);
  if (font_)
    TOptiResource::DrawText(*font_, shown_, canvas, TRect{0, 0, width(), height()});
}

void TOptiText::DrawOver(QPainter& p) {
  // The Qt fallback text is drawn over the canvas only when the skin gives no font.
  if (font_ || shown_.empty())
    return; // the skin's own font draws it, or there is nothing to draw (no face is loaded for it)
  // The system look: bold 8-point white, cut from the end until it fits, centred at the top.
  QFont f("Tahoma");
  f.setPointSize(8);
  f.setBold(true);
  p.setFont(f);
  QFontMetrics fm(f);
  QString text = OutsideText(shown_); // titles and names from files and streams
  // Characters are cut from the end until the text fits in the width less 15 pixels; it may end
  // empty.
  while (!text.isEmpty() && fm.horizontalAdvance(text) > width() - 15)
    text.chop(1);
  p.setPen(QColor(0xFF, 0xFF, 0xFF));
  int x = (width() - fm.horizontalAdvance(text)) / 2;
  // The baseline at the ascent puts the text's top at the widget's top.
  p.drawText(QPoint(x, fm.ascent()), text);
}

// ---------------------------------------------------------------------------------------------

TOptiButton::TOptiButton(QWidget* parent, ISkinHost& host) : TOptiWidget(parent, 0x0000FF), host_(host) {
  // Tracking hover makes entering and leaving the button repaint it.
  trackHover_ = true;
}

TOptiButton::~TOptiButton() {
  // Unsubscribing stops the model from calling a deleted button.
  if (!link_.empty())
    host_.Models().Unsubscribe(link_, THandlerKey::Tagged(this, 0));
}

void TOptiButton::SetLink(std::string link) {
  // The old link's subscription goes first, so the button holds at most one.
  if (!link_.empty())
    host_.Models().Unsubscribe(link_, THandlerKey::Tagged(this, 0));
  link_ = std::move(link);
  if (link_.empty())
    return;
  // Told when a model appears under the name, is replaced, or changes.
  host_.Models().Subscribe(link_, THandlerKey::Tagged(this, 0), [this] { update(); });
  std::string key = LinkHintKey(link_);
  // An empty hint key clears the tooltip.
  setToolTip(key.empty() ? QString() : PlainToolTip(host_.Lang(key)));
}

int TOptiButton::Column() const {
  if (link_.empty())
    return 0;
  auto* model = dynamic_cast<TSInt32Model*>(host_.Models().GetModel(link_));
  // Column 1 only when the linked model is a TSInt32Model holding more than 0; a missing model,
  // another type or 0 or less gives column 0.
  return model && model->Get() > 0 ? 1 : 0;
}

void TOptiButton::Draw(TBitmap32& canvas) {
  if (!Image.Bitmap)
    return;
  const int w = width(), h = height();
  // The pack is a grid of cells of the button's size with one pixel between them: e.g. 20 wide,
  // column 1 starts 21 pixels right of Image.Left.
  int left = Image.Left + Column() * (w + 1), top = Image.Top + Row() * (h + 1);
  canvas.CopyFrom(*Image.Bitmap, TRect{left, top, left + w, top + h}, 0, 0);
}

void TOptiButton::mousePressEvent(QMouseEvent*) {
  pressed_ = true;
  update();
}

void TOptiButton::mouseReleaseEvent(QMouseEvent*) {
  pressed_ = false;
  // The repaint is asked for before the model runs, since running it may rebuild the skin.
  update();
  // The model may rebuild the skin: this button then goes once the handler has returned.
  if (!link_.empty())
    host_.Models().Execute(link_);
}

// ---------------------------------------------------------------------------------------------

TOptiSeeker::TOptiSeeker(QWidget* parent, ISkinHost& host) : TOptiWidget(parent, 0x0000FF), host_(host) {
  // The tick repaints the bar so it follows playback.
  host_.Tick().Add(THandlerKey::Tagged(this, 0), [this] { update(); });
}

TOptiSeeker::~TOptiSeeker() { host_.Tick().Remove(THandlerKey::Tagged(this, 0)); }

void TOptiSeeker::Draw(TBitmap32& canvas) {
  const int W = width(), H = height();
  const bool player = host_.HasPlayer();
  // A duration of 100 stands in, so the drawing never divides by 0.
  int64_t D = player ? host_.Duration() : 0;
  if (D <= 0)
    D = 100; // no player, no duration, or an unknown one
  // The position is held to 0..D.
  const int64_t P = player ? std::clamp<int64_t>(host_.Position(), 0, D) : 0;
  DrawBackground(canvas);
  if (P != 0)
    TOptiResource::DrawSplit(Fill, canvas, TRect{0, 0, 16 + static_cast<int>(MulDiv(W - 29, P, D)), H},
                             BackgroundSplit);
  if (!player)
    return;
  // The scale spans U pixels from x 14, one mark for every 34 pixels; e.g. W 300: U 272, 8 marks.
  const int U = W - 28;
  if (HighTick.Bitmap)
    TOptiResource::DrawArea(HighTick, canvas, W - 14, 7);
  TTimeScale scale = MakeTimeScale(D, U / 34, 14, U);
  for (int x : scale.lowTicks)
    TOptiResource::DrawArea(LowTick, canvas, x, 7);
  for (const TScaleMark& m : scale.labels) {
    if (font_)
      TOptiResource::DrawText(*font_, FormatTime("{H}:{M}:{S}", m.time), canvas, TRect{m.x - 12, 0, W, 5});
    TOptiResource::DrawArea(HighTick, canvas, m.x, 7);
  }
  // A chapter's start: the skin's high tick at the bar's foot.
  for (int64_t start : host_.ChapterStarts())
    if (start > 0 && start < D)
      TOptiResource::DrawArea(HighTick, canvas, 14 + static_cast<int>(MulDiv(U, start, D)), H - HighTick.Height());
  // The thumb sits at the bar's foot, 2 pixels right of the position's share of W - 29.
  TOptiResource::DrawArea(Thumb, canvas, static_cast<int>(MulDiv(W - 29, P, D)) + 2, H - Thumb.Height());
}

void TOptiSeeker::SeekAt(int x) {
  if (!host_.HasPlayer())
    return;
  int64_t duration = host_.Duration();
  // A zero duration seeks within a range of 100.
  if (duration < 0)
    return; // an unknown length is never sought in
  int64_t position = 0;
  // The pointer's x is mapped over the span from x 12, width less 24; when ValueFromX gives false
  // nothing is sought.
  if (!ValueFromX(x, 12, width() - 24, duration == 0 ? 100 : duration, position))
    return;
  host_.SeekTo(position);
  update();
}

void TOptiSeeker::mousePressEvent(QMouseEvent* e) {
  // A left press seeks, and a move with the left button held keeps seeking, which drags the thumb.
  if (e->button() == Qt::LeftButton)
    SeekAt(e->position().toPoint().x());
}

void TOptiSeeker::mouseMoveEvent(QMouseEvent* e) {
  if (e->buttons() & Qt::LeftButton)
    SeekAt(e->position().toPoint().x());
}

// ---------------------------------------------------------------------------------------------

TOptiSlider::TOptiSlider(QWidget* parent, ISkinHost& host) : TOptiWidget(parent, 0x0000FF), host_(host) {
  host_.Tick().Add(THandlerKey::Tagged(this, 0), [this] { update(); });
}

TOptiSlider::~TOptiSlider() { host_.Tick().Remove(THandlerKey::Tagged(this, 0)); }

void TOptiSlider::Draw(TBitmap32& canvas) {
  const int W = width(), H = height();
  // The volume is drawn held to 0..100.
  const int v = std::clamp(host_.Volume(), 0, 100);
  DrawBackground(canvas);
  if (v != 0)
    TOptiResource::DrawSplit(Fill, canvas, TRect{0, 0, (W - 10) * v / 100 + 5, H}, BackgroundSplit);
  // The thumb's left edge is the volume's share of W - 10.
  TOptiResource::DrawArea(Thumb, canvas, (W - 10) * v / 100, 0);
}

void TOptiSlider::SetAt(int x) {
  int64_t v = 0;
  // The pointer's x is mapped over the span from x 4, width less 10, to a volume of 0..100; when
  // ValueFromX gives false the volume stays.
  if (!ValueFromX(x, 4, width() - 10, 100, v))
    return;
  host_.SetVolume(static_cast<int>(v));
  update();
}

void TOptiSlider::mousePressEvent(QMouseEvent* e) {
  // A left press sets the volume, and a move with the left button held keeps setting it.
  if (e->button() == Qt::LeftButton)
    SetAt(e->position().toPoint().x());
}

void TOptiSlider::mouseMoveEvent(QMouseEvent* e) {
  if (e->buttons() & Qt::LeftButton)
    SetAt(e->position().toPoint().x());
}

} // namespace zv
