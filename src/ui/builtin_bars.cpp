/*
 * Implements the built-in look's drawn controls, each painting pieces of the base skin bitmap into
 * its canvas in Draw. Buttons pick a row of their strip from their state and send their code on a
 * release inside them. The seek bar maps times to pixels with MulDiv across its width less two
 * margins. It lays out a time scale in Draw that DrawOver then labels, so Draw must run first. The
 * clock and position texts draw glyphs cut from the bitmap, and the load meter fills from the
 * bottom.
 */
#include "ui/builtin_bars.h"

#include "core/format.h"
#include "core/session_log.h"
#include "skin/bar_math.h"
#include "skin/opti_controls.h"

#include <QEnterEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

namespace zv {

THoverButton::THoverButton(QWidget* parent, const TBaseSkin& skin, int code, int stripX, int size)
    : TBaseSkinWidget(parent, skin), code_(code), stripX_(stripX), size_(size) {
  setObjectName(QString::fromStdString(Format("c%.3d", code)));
  resize(size, size);
  trackHover_ = true;
}

void THoverButton::SetChecked(bool on) {
  if (on == checked_)
    return;
  checked_ = on;
  update();
}

// Example: enabled and hovered, neither pressed nor checked, gives row 1; checked and hovered
// gives 4. The row times the size is the piece's top, so row 4 of a 21-pixel strip starts at y 84.
int THoverButton::Row() const {
  if (!isEnabled())
    return checked_ ? 5 : 2;
  return 3 * ((checked_ || pressed_) ? 1 : 0) + (Hovered() ? 1 : 0);
}

void THoverButton::Draw(TBitmap32& canvas) {
  if (paintBackground)
    paintBackground(canvas, pos());
  skin_.DrawPiece(canvas, stripX_, Row() * size_, size_, size_, 0, 0);
}

void THoverButton::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton)
    return e->ignore();
  pressed_ = true;
  update();
}

void THoverButton::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || !pressed_)
    return e->ignore();
  pressed_ = false;
  update();
  // Only a release inside the button sends the command, so dragging off it cancels the click.
  if (rect().contains(e->position().toPoint()) && onClick)
    onClick(code_);
}

void THoverButton::changeEvent(QEvent* e) {
  if (e->type() == QEvent::EnabledChange) {
    // Clears the press so that a press in progress when the enabled state changes neither stays
    // drawn pressed nor lets a later release send the command.
    pressed_ = false;
    update();
  }
  QWidget::changeEvent(e);
}

// ---------------------------------------------------------------------------------------------

TTimeTrackBar::TTimeTrackBar(QWidget* parent, const TBaseSkin& skin) : TBaseSkinWidget(parent, skin) {
  setObjectName("SeekBar");
  font_.setFamily("Small Fonts");
  font_.setPixelSize(9);
}

int TTimeTrackBar::ThumbX() const {
  if (duration_ <= 0)
    return 0;
  // Times are in 100-ns units, as Label's division shows. Example: width 336 leaves 300 pixels;
  // position 50,000,000 (5 s) of 200,000,000 (20 s) gives 18 + 75 = 93. A zero or negative
  // duration puts the thumb at 0.
  return kMargin + static_cast<int>(MulDiv(position_, width() - 2 * kMargin, duration_));
}

void TTimeTrackBar::SetPosition(int64_t p) {
  int before = ThumbX();
  position_ = p;
  // Repaints only when the thumb's pixel changes, so frequent updates that keep it on the same
  // pixel draw nothing.
  if (ThumbX() != before)
    update();
}

void TTimeTrackBar::SetDuration(int64_t d) {
  duration_ = d;
  update();
}

void TTimeTrackBar::SetMark(int i, int64_t value) {
  // Indices outside the 100 slots are ignored here, and GetMark returns 0 for them.
  if (i < 0 || i >= static_cast<int>(marks_.size()))
    return;
  marks_[static_cast<size_t>(i)] = value;
  update();
}

int64_t TTimeTrackBar::GetMark(int i) const {
  return i < 0 || i >= static_cast<int>(marks_.size()) ? 0 : marks_[static_cast<size_t>(i)];
}

void TTimeTrackBar::SetChapters(std::vector<int64_t> starts) {
  if (starts == chapters_)
    return;
  chapters_ = std::move(starts);
  update();
}

void TTimeTrackBar::ClearMarks() {
  marks_.fill(0);
  update();
}

QString TTimeTrackBar::Label(int64_t t) const {
  int64_t s = t / 10'000'000;
  std::string text;
  // The shape follows the whole duration, so every label matches: under 10 minutes "m:ss", under
  // an hour "mm:ss", else "h:mm:ss". Example: 75 s in a 30-minute film reads "01:15".
  if (duration_ < 6'000'000'000)
    text = Format("%d:%.2d", static_cast<int>(s / 60), static_cast<int>(s % 60));
  else if (duration_ < 36'000'000'000)
    text = Format("%.2d:%.2d", static_cast<int>(s / 60), static_cast<int>(s % 60));
  else
    text = Format("%d:%.2d:%.2d", static_cast<int>(s / 3600), static_cast<int>(s / 60 % 60), static_cast<int>(s % 60));
  return QString::fromStdString(text);
}

void TTimeTrackBar::Draw(TBitmap32& canvas) {
  const int W = width(), m = kMargin;
  const int x = ThumbX();
  if (isEnabled())
    skin_.DrawPiece(canvas, 747, 77, 17, 17, x - 8, 0);
  canvas.FillRect(TRect{m, 12, W - m, 13}, skin_.Bitmap().Pixel(762, 117));
  canvas.FillRect(TRect{m, 13, W - m, 14}, skin_.Bitmap().Pixel(763, 118));
  // Cleared first so that a disabled bar, or one with no duration, leaves DrawOver no labels.
  scale_ = {};
  if (!isEnabled() || duration_ <= 0)
    return;
  const uint32_t colour = skin_.Bitmap().Pixel(762, 117);
  canvas.FillRect(TRect{W - m, 10, W - m + 1, 16}, colour);
  const int U = W - 2 * m;
  // The label count is the usable width over the width of the label for time 0 plus 15 pixels;
  // e.g. 300 pixels and 25-pixel labels allow 300 / 40 = 7.
  scale_ = MakeTimeScale(duration_, U / (QFontMetrics(font_).horizontalAdvance(Label(0)) + 15), m, U);
  for (const TScaleMark& mark : scale_.labels)
    canvas.FillRect(TRect{mark.x, 10, mark.x + 1, 16}, colour);
  for (int tick : scale_.lowTicks)
    canvas.SetPixel(tick, 11, colour);
  for (int64_t start : chapters_)
    if (start > 0 && start < duration_) {
      const int cx = m + static_cast<int>(MulDiv(start, U, duration_));
      canvas.FillRect(TRect{cx, 14, cx + 1, 18}, colour);
    }
  // A slot holding 0 counts as empty, so a bookmark exactly at time 0 is not drawn.
  for (int64_t b : marks_)
    if (b != 0)
      skin_.DrawPiece(canvas, 765, 87, 9, 9, m + static_cast<int>(MulDiv(b, U, duration_)) - 4, 13);
  skin_.DrawPiece(canvas, 765, 77, 9, 9, x - 4, 10);
}

void TTimeTrackBar::DrawOver(QPainter& p) {
  // The labels of the scale that Draw has just laid out.
  p.setFont(font_);
  p.setPen(skin_.QtColour(762, 117));
  QFontMetrics fm(font_);
  for (const TScaleMark& mark : scale_.labels) {
    QString text = Label(mark.time);
    int w = fm.horizontalAdvance(text);
    p.drawText(QRect(mark.x - w / 2, -1, w + 1, 11), Qt::AlignLeft | Qt::AlignTop, text);
  }
}

void TTimeTrackBar::SetFromX(int x) {
  int64_t p = 0;
  // A failed mapping or an unchanged value leaves the position and onChange alone, so a drag
  // within one value calls back only once.
  if (!ValueFromX(x, kMargin, width() - 2 * kMargin, duration_, p) || p == position_)
    return;
  position_ = p;
  update();
  if (onChange)
    onChange();
}

void TTimeTrackBar::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton)
    return e->ignore();
  dragging_ = true;
  SetFromX(e->position().toPoint().x());
}

void TTimeTrackBar::mouseMoveEvent(QMouseEvent* e) {
  if (dragging_)
    SetFromX(e->position().toPoint().x());
}

void TTimeTrackBar::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton)
    dragging_ = false;
}

// ---------------------------------------------------------------------------------------------

TVolumeTrackBar::TVolumeTrackBar(QWidget* parent, const TBaseSkin& skin) : TBaseSkinWidget(parent, skin) {
  setObjectName("Volume");
}

void TVolumeTrackBar::SetVolume(int v) {
  int before = ThumbX();
  // Unlike SetFromX, this runs onChange even when the value is unchanged.
  value_ = std::clamp(v, 0, 100);
  if (ThumbX() != before)
    update();
  if (onChange)
    onChange();
}

void TVolumeTrackBar::Draw(TBitmap32& canvas) {
  skin_.DrawPiece(canvas, 727, 37, 60, 17, 3, 0);
  skin_.DrawPiece(canvas, 788, 37, 5, 17, ThumbX() - 2, 0);
}

void TVolumeTrackBar::SetFromX(int x) {
  int64_t v = 0;
  if (!ValueFromX(x, 5, width() - 10, 100, v) || v == value_)
    return;
  value_ = static_cast<int>(v);
  Log("VolTB:NewPos:" + std::to_string(value_));
  update();
  if (onChange)
    onChange();
}

void TVolumeTrackBar::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton)
    return e->ignore();
  SetFromX(e->position().toPoint().x());
}

void TVolumeTrackBar::mouseMoveEvent(QMouseEvent* e) {
  if (e->buttons() & Qt::LeftButton)
    SetFromX(e->position().toPoint().x());
}

// ---------------------------------------------------------------------------------------------

void TGlyphTextBar::SetText(const std::string& text) {
  if (text == text_)
    return;
  text_ = text;
  update();
}

TTimeBar::TTimeBar(QWidget* parent, const TBaseSkin& skin) : TGlyphTextBar(parent, skin, "00:00") {
  setObjectName("Clock");
}

void TTimeBar::Draw(TBitmap32& canvas) {
  skin_.DrawPiece(canvas, 727, 55, 53, 21, 0, 0);
  // The five glyph slots: digits 10 pixels apart, the colon's 2-pixel slot at 25, and the second
  // pair from 29.
  static constexpr int kX[5] = {5, 15, 25, 29, 39};
  for (size_t i = 0; i < 5 && i < text_.size(); ++i) {
    char c = text_[i];
    if (c == ' ')
      continue; // the colon blinks this way
    int offset = 0, w = 8;
    // Digit glyphs are 9 pixels apart from bitmap x 727, and the colon sits at offset 90. Any
    // other character keeps offset 0 and so draws as "0".
    if (c >= '0' && c <= '9')
      offset = 9 * (c - '0');
    else if (c == ':')
      offset = 90, w = 2;
    skin_.DrawPiece(canvas, 726 + offset + 1, 18 + 1, w, 17, kX[i], 2);
  }
}

// ---------------------------------------------------------------------------------------------

TPosBar::TPosBar(QWidget* parent, const TBaseSkin& skin) : TGlyphTextBar(parent, skin, "0:00:00/0:00:00") {
  setObjectName("Position");
}

void TPosBar::Draw(TBitmap32& canvas) {
  skin_.DrawPiece(canvas, 652, 105, 106, 21, 0, 0);
  int x = 4;
  for (size_t i = 0; i < text_.size(); ++i) {
    char c = text_[i];
    if (i == 7)
      ++x; // the eighth character stands a pixel apart on both sides
    int offset = 0, w = 7;
    if (c == '/')
      offset = 83, w = 4;
    else if (c == '\\')
      offset = 88, w = 4;
    else if (c >= '0' && c <= '9')
      offset = 8 * (c - '0');
    else if (c == ':')
      offset = 80, w = 2;
    // A space draws nothing and advances 3 pixels; a glyph advances its width plus 1.
    if (c == ' ') {
      x += 2 + 1;
    } else {
      skin_.DrawPiece(canvas, 726 + offset + 1, 0 + 1, w, 17, x, 2);
      x += w + 1;
    }
    if (i == 7)
      ++x;
  }
}

void TPosBar::mouseDoubleClickEvent(QMouseEvent*) {
  if (onDoubleClick)
    onDoubleClick();
}

// ---------------------------------------------------------------------------------------------

TCPULoad::TCPULoad(QWidget* parent, const TBaseSkin& skin) : TBaseSkinWidget(parent, skin) { setObjectName("CPULoad"); }

void TCPULoad::SetLoad(int percent) {
  percent = std::clamp(percent, 0, 100);
  if (percent == load_)
    return;
  load_ = percent;
  update();
}

void TCPULoad::Draw(TBitmap32& canvas) {
  const int W = width(), H = height();
  canvas.CopyFrom(skin_.Bitmap(), TRect{727, 77, 727 + W, 77 + H}, 0, 0);
  // Example: height 20 at 50 % gives f = 19·50/100 = 9. The filled strip at x 737 then covers f +
  // 1 = 10 rows, from y 10 to the bottom. A load low enough to give f = 0 leaves only the empty
  // picture.
  int f = (H - 1) * load_ / 100;
  if (f > 0)
    canvas.CopyFrom(skin_.Bitmap(), TRect{737, 77 + H - f - 1, 737 + W, 77 + H}, 0, H - f - 1);
}

} // namespace zv
