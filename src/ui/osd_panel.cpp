/*
 * Draws one on-screen text as a child widget of the video area, plus helpers that turn stored
 * preferences into Qt fonts and colours. Every setter stores its value and calls Relayout.
 * Relayout splits the text into lines and styled runs, measures them, stacks them, builds the
 * rounded-rectangle mask, picks the background, sets the geometry and shows the panel. paintEvent
 * copies a cached image, which Render rebuilds only when Relayout has cleared it or the panel's
 * device size has changed.
 */
#include "ui/osd_panel.h"
#include "prefs/pref_read.h"

#include "core/colour.h"
#include "core/prefs_access.h"
#include "core/text_util.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

namespace zv {

QColor StoredColour(IPrefs* prefs, const char* key, uint32_t fallback) {
  // Stored colours pass through ColorToArgb before Qt takes them.
  return QColor::fromRgb(ColorToArgb(PrefColour(prefs, key, fallback)));
}

QFont StoredFont(IPrefs* prefs, const char* family, const char* size, const char* bold) {
  QFont f(QString::fromStdString(PrefText(prefs, family)));
  // Point sizes below 1 become 1.
  f.setPointSize(std::max(PrefInt(prefs, size), 1));
  f.setBold(PrefBool(prefs, bold));
  return f;
}

QFont SubtitlePrefFont(IPrefs* prefs) {
  return StoredFont(prefs, "Subtitles.Font", "Subtitles.Size", "Subtitles.Bold");
}

QColor SubtitlePrefColour(IPrefs* prefs) { return StoredColour(prefs, "Subtitles.Color", 65535); }

TOSDPanel::TOSDPanel(QWidget* videoArea) : QWidget(videoArea) {
  setObjectName("OSDPanel");
  setAttribute(Qt::WA_TransparentForMouseEvents); // clicks reach the picture below
  // Render fills the whole rectangle itself, so Qt need not erase the panel before painting.
  setAttribute(Qt::WA_OpaquePaintEvent);
  hide();
}

void TOSDPanel::SetText(const std::string& text) {
  // Only the text and alignment setters skip an unchanged value; the font and background setters
  // always lay out again.
  if (text == text_)
    return;
  text_ = text;
  Relayout();
}

void TOSDPanel::SetFontAndColour(const QFont& font, QColor colour) {
  font_ = font;
  colour_ = colour;
  Relayout();
}

void TOSDPanel::SetAlignment(int alignment) {
  if (alignment == alignment_)
    return;
  alignment_ = alignment;
  Relayout();
}

void TOSDPanel::SetBackground(bool solid, QColor colour) {
  solid_ = solid;
  solidColour_ = colour;
  Relayout();
}

void TOSDPanel::Place(int left, int width, int edge) {
  // Skips only when the place is the same and the panel's visibility already matches whether it
  // has lines.
  if (left == left_ && width == width_ && edge == edge_ && !lines_.empty() == isVisible())
    return;
  left_ = left;
  width_ = width;
  edge_ = edge;
  Relayout();
}

QFont TOSDPanel::RunFont(int style) const {
  QFont f = font_;
  // Each run's flags override the base font's bold, italic and underline.
  f.setBold(style & kOsdBold);
  f.setItalic(style & kOsdItalic);
  f.setUnderline(style & kOsdUnderline);
  return f;
}

void TOSDPanel::Relayout() {
  lines_.clear();
  shape_ = QRegion();
  const std::vector<std::string> texts = OsdLines(text_);
  if (texts.empty()) {
    // Nothing to show: the font is not measured (the first measure of a face loads it).
    hide();
    return;
  }
  // The style starts from the font's own for every text and carries from line to line.
  int style =
      (font_.bold() ? kOsdBold : 0) | (font_.italic() ? kOsdItalic : 0) | (font_.underline() ? kOsdUnderline : 0);
  // Every line gets the base font's height, even when its runs are bold or italic.
  const int lineHeight = QFontMetrics(font_).height();
  // Uses the point size, or the pixel size for pixel-sized fonts, plus 2; the corner radius is
  // half of that, e.g. 12 pt gives 14 and a radius of 7.
  const qreal corner = (font_.pointSizeF() > 0 ? font_.pointSizeF() : font_.pixelSize()) + 2;
  // Lines are stacked 4 px apart. With a line height of 20, the tops are at 3, 27, 51 and so on,
  // and each rounded rectangle spans its line's top minus 2 to its bottom plus 2. The panel ends
  // up 1 + 24 × lines high.
  int running = 1;
  for (const std::string& text : texts) {
    TLine line;
    line.runs = OsdRuns(text, style);
    for (const TOsdRun& run : line.runs)
      line.w += QFontMetrics(RunFont(run.style)).horizontalAdvance(QString::fromStdString(run.text));
    line.h = lineHeight;
    // The x position comes from the alignment and the panel width, not from the widest line.
    line.x = OsdLineX(alignment_, width_, line.w);
    line.y = running + 2;
    running += line.h + 4;
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(line.x, line.y - 2, line.w, line.h + 4), corner / 2, corner / 2);
    shape_ += QRegion(rounded.toFillPolygon().toPolygon());
    lines_.push_back(std::move(line));
  }
  // Background order: the solid colour, else the sample callback if set, else black.
  background_ = solid_ ? solidColour_ : samplePicture ? samplePicture() : QColor(Qt::black);
  const int height = running;
  // For bottom-anchored alignments, edge_ is the panel's bottom. The width is kept at least 1.
  setGeometry(left_, OsdBottomAnchored(alignment_) ? edge_ - height : edge_, std::max(width_, 1), height);
  // The mask leaves only the rounded line rectangles visible.
  setMask(shape_);
  rendered_ = QImage(); // drawn again at the next paint, at the panel's new size
  raise();
  show();
  update();
}

void TOSDPanel::Render() {
  // Drawn once for each text and place: the panel lies over the picture and is painted again with
  // every picture, as a copy of this.
  const qreal ratio = devicePixelRatioF();
  // Sized in device pixels, with the ratio recorded, so that drawing uses logical coordinates but
  // stays sharp on high-DPI screens.
  rendered_ = QImage(size() * ratio, QImage::Format_RGB32);
  rendered_.setDevicePixelRatio(ratio);
  QPainter p(&rendered_);
  p.fillRect(rect(), background_);
  p.setRenderHint(QPainter::TextAntialiasing);
  // Eight offsets, 2 px along the axes and 1 px on the diagonals. On a non-solid background they
  // are drawn in black under the text as an outline.
  static const QPoint kOutline[] = {{-2, 0}, {0, -2}, {2, 0}, {0, 2}, {-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  for (const TLine& line : lines_) {
    const auto draw = [&](QPoint offset, QColor colour) {
      int x = line.x + offset.x();
      p.setPen(colour);
      for (const TOsdRun& run : line.runs) {
        const QFont f = RunFont(run.style);
        p.setFont(f);
        const QString s = QString::fromStdString(run.text);
        // The baseline is the line's top plus the run font's ascent.
        p.drawText(QPoint(x, line.y + offset.y() + QFontMetrics(f).ascent()), s);
        x += QFontMetrics(f).horizontalAdvance(s);
      }
    };
    if (!solid_)
      for (QPoint o : kOutline)
        draw(o, Qt::black);
    draw(QPoint(0, 0), colour_);
  }
}

void TOSDPanel::paintEvent(QPaintEvent* e) {

  // Rebuilt after Relayout clears the image, or when the widget's size in device pixels no longer
  // matches it.
  if (rendered_.isNull() || rendered_.size() != size() * devicePixelRatioF())
    Render();
  QPainter p(this);
  // Copies only the exposed rectangle. The source rectangle is scaled because the image is in
  // device pixels.
  p.drawImage(
      e->rect().topLeft(), rendered_,
      QRectF(QPointF(e->rect().topLeft()) * devicePixelRatioF(), QSizeF(e->rect().size()) * devicePixelRatioF()));
}

} // namespace zv
