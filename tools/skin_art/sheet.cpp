#include "sheet.h"
#include "sheet_parts.h"

#include "icons.h"
#include "skin/bitmap32.h"

#include <QBuffer>
#include <QFile>
#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <array>
#include <cmath>
#include <optional>
#include <vector>
#include <zlib.h>

namespace art {

// ------------------------------------------------------------------------------------------
// Drawing helpers

// Background pixels untouched by the antialiased drawing become the key colour, so the key
// never blends into a glyph's edge.
void KeyOut(QImage& cell, QColor bg, QColor key) {
  const QRgb from = bg.rgb() | 0xFF000000u, to = key.rgb() | 0xFF000000u;
  for (int y = 0; y < cell.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(cell.scanLine(y));
    for (int x = 0; x < cell.width(); ++x)
      if ((row[x] | 0xFF000000u) == from)
        row[x] = to;
  }
}

void Blit(QImage& sheet, const QImage& part, QPoint at) {
  QPainter p(&sheet);
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.drawImage(at, part);
}

void PaintCell(QImage& sheet, QRect cell, TIcon icon, TIcon checkedIcon, int box, const TCellLook& look, TCellState s) {
  QImage img = ImageLike(sheet, cell.size());
  img.fill(look.bg);
  {
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QRectF face = QRectF(Units(img)).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor glyph = s.checked ? look.accent : look.glyph;
    if (look.hero) {
      // A filled accent disc; the glyph on it is the panel's light text.
      QColor disc = s.hover || s.down ? look.hoverFace : look.accent;
      if (s.down)
        disc = look.accent.darker(115);
      p.setOpacity(s.disabled ? 0.38 : 1.0);
      p.setPen(Qt::NoPen);
      p.setBrush(disc);
      p.drawEllipse(face.adjusted(1, 1, -1, -1));
      glyph = look.glyph;
    } else if (!s.disabled) {
      qreal r = std::min<qreal>(4, cell.height() / 4.0);
      if (s.down)
        p.fillPath(
            [&] {
              QPainterPath path;
              path.addRoundedRect(face, r, r);
              return path;
            }(),
            look.downFace);
      else if (s.hover)
        p.fillPath(
            [&] {
              QPainterPath path;
              path.addRoundedRect(face, r, r);
              return path;
            }(),
            look.hoverFace);
    }
    if (s.disabled)
      p.setOpacity(0.38);
    int x = (cell.width() - box) / 2, y = (cell.height() - box) / 2 + (s.down ? 1 : 0);
    DrawIcon(p, s.checked ? checkedIcon : icon, QRectF(x, y, box, box), glyph);
  }
  if (look.key)
    KeyOut(img, look.bg, *look.key);
  Blit(sheet, img, cell.topLeft());
}

// A package button area: `cols` × `rows` cells one pixel apart; rows normal, hovered, pressed,
// disabled; column 1 is the checked state of a toggle.
void PaintButtonArea(QImage& sheet, QPoint at, QSize button, int cols, int rows, TIcon icon, TIcon checkedIcon, int box,
                     const TCellLook& look) {
  for (int c = 0; c < cols; ++c)
    for (int r = 0; r < rows; ++r) {
      TCellState s{r == 1, r == 2, c == 1, r == 3};
      QRect cell(at.x() + c * (button.width() + 1), at.y() + r * (button.height() + 1), button.width(),
                 button.height());
      PaintCell(sheet, cell, icon, checkedIcon, box, look, s);
    }
}

// Tabular digits of a monospaced face, squeezed to the cell width.
static void DrawDigit(QPainter& p, QChar c, QRectF cell, QColor colour, int pixelSize) {
  QFont f("DejaVu Sans Mono");
  f.setPixelSize(pixelSize);
  f.setBold(true);
  f.setHintingPreference(QFont::PreferNoHinting);
  p.save();
  p.setFont(f);
  p.setPen(colour);
  QFontMetricsF fm(f);
  qreal advance = fm.horizontalAdvance(QChar('0'));
  qreal sx = cell.width() / advance;
  p.translate(cell.left(), cell.top());
  p.scale(sx, 1.0);
  // The digits' baseline leaves the cap height centred in the cell.
  qreal cap = fm.capHeight();
  qreal baseline = (cell.height() + cap) / 2.0;
  p.drawText(QPointF((advance - fm.horizontalAdvance(c)) / 2.0, baseline), QString(c));
  p.restore();
}

// ------------------------------------------------------------------------------------------
// Pixel fonts of the package skin: each glyph a column of rows, '#' lit.

const std::array<const char*, 7> kDigit7[10] = {
    {" ### ", "#   #", "#  ##", "# # #", "##  #", "#   #", " ### "},
    {"  #  ", " ##  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "},
    {" ### ", "#   #", "    #", "   # ", "  #  ", " #   ", "#####"},
    {"#####", "   # ", "  #  ", "   # ", "    #", "#   #", " ### "},
    {"   # ", "  ## ", " # # ", "#  # ", "#####", "   # ", "   # "},
    {"#####", "#    ", "#### ", "    #", "    #", "#   #", " ### "},
    {"  ## ", " #   ", "#    ", "#### ", "#   #", "#   #", " ### "},
    {"#####", "    #", "   # ", "  #  ", " #   ", " #   ", " #   "},
    {" ### ", "#   #", "#   #", " ### ", "#   #", "#   #", " ### "},
    {" ### ", "#   #", "#   #", " ####", "    #", "   # ", " ##  "},
};
const std::array<const char*, 5> kDigit5[10] = {
    {"###", "# #", "# #", "# #", "###"}, {" # ", "## ", " # ", " # ", "###"}, {"###", "  #", "###", "#  ", "###"},
    {"###", "  #", " ##", "  #", "###"}, {"# #", "# #", "###", "  #", "  #"}, {"###", "#  ", "###", "  #", "###"},
    {"###", "#  ", "###", "# #", "###"}, {"###", "  #", " # ", " # ", " # "}, {"###", "# #", "###", "# #", "###"},
    {"###", "# #", "###", "  #", "###"},
};

void FontMarkers(QImage& img, QPoint at, int height, const std::vector<TGlyphRun>& runs) {
  int x = at.x();
  bool odd = false;
  for (const TGlyphRun& g : runs) {
    for (int i = 0; i < g.width; ++i)
      PutUnit(img, x + i, at.y() + height - 1, odd ? QColor(0, 255, 0) : QColor(255, 0, 0));
    x += g.width;
    odd = !odd;
  }
}

namespace {

// ------------------------------------------------------------------------------------------
// The plain built-in look ("XP.Blue"): light panels, blue caption.

struct TLight {
  QColor panel = Rgb(0xEAF1FB), line = Rgb(0xC9D7EC), text = Rgb(0x1B1F24), secondary = Rgb(0x5B6675);
  QColor accent = Rgb(0x1F5FBF), accentHover = Rgb(0x2D72D9), field = Rgb(0xFFFFFF);
  QColor captionActive = Rgb(0x2A66C4), captionInactive = Rgb(0x8CA5CC);
  QColor captionText = Rgb(0xFFFFFF), captionTextInactive = Rgb(0xEEF2F8);
  QColor key = Rgb(0xFF00FF);
};

// Base-bitmap strips (origins chosen for this bitmap, the Part fixes only their spacing):
//   buttons: 21-px strips from (0, 0) in the order of the button tables, one strip left empty
//            before the subtitle button (31 strips, x 0 … 650); picture rows 21 px apart:
//            0 normal, 1 hovered, 2 disabled, 3 checked or pressed, 4 the same hovered,
//            5 disabled and checked;
//   caption buttons: 15-px strips from (652, 0), rows 15 px apart in the same order.
// Everything else sits where the window's bars read it (see the rectangles below).
struct TStrip {
  TIcon icon, checked;
};
const TStrip kMainStrips[31] = {
    // standard bar: c050 c105 c150 c101 c103 c202 c203 c251 c201 c250
    {TIcon::Eject, TIcon::Eject},
    {TIcon::Pause, TIcon::Pause},
    {TIcon::FrameStep, TIcon::FrameStep},
    {TIcon::Play, TIcon::Play},
    {TIcon::SpeedPlay, TIcon::SpeedPlay},
    {TIcon::FullScreen, TIcon::FullScreen},
    {TIcon::Original, TIcon::Original},
    {TIcon::Prev, TIcon::Prev},
    {TIcon::Playlist, TIcon::Playlist},
    {TIcon::Next, TIcon::Next},
    // advanced bar: c403 c400 c300 c301, one empty strip, c352 c104 c051 c450
    {TIcon::Speaker, TIcon::SpeakerMuted},
    {TIcon::AudioProps, TIcon::AudioProps},
    {TIcon::VideoProps, TIcon::VideoProps},
    {TIcon::ScreenShot, TIcon::ScreenShot},
    {TIcon::None, TIcon::None},
    {TIcon::Subtitles, TIcon::Subtitles},
    {TIcon::Filters, TIcon::Filters},
    {TIcon::FileInfo, TIcon::FileInfo},
    {TIcon::Prefs, TIcon::Prefs},
    // playlist bar: c252 c263 c253 c254 c255 c256 c258 c259 c260 c262 c264 c257
    {TIcon::ListPlay, TIcon::ListPlay},
    {TIcon::Repeat, TIcon::Repeat},
    {TIcon::Add, TIcon::Add},
    {TIcon::AddFolder, TIcon::AddFolder},
    {TIcon::Remove, TIcon::Remove},
    {TIcon::Clear, TIcon::Clear},
    {TIcon::MoveUp, TIcon::MoveUp},
    {TIcon::MoveDown, TIcon::MoveDown},
    {TIcon::Shuffle, TIcon::Shuffle},
    {TIcon::Report, TIcon::Report},
    {TIcon::Bookmarks, TIcon::Bookmarks},
    {TIcon::Save, TIcon::Save},
};
// caption: c452 c204 c205 c206 c453
const TStrip kCaptionStrips[5] = {{TIcon::About, TIcon::About},
                                  {TIcon::Pin, TIcon::Pin},
                                  {TIcon::Minimize, TIcon::Minimize},
                                  {TIcon::Maximize, TIcon::Maximize},
                                  {TIcon::Close, TIcon::Close}};

// The state of each picture row of the built-in buttons.
TCellState BuiltInRow(int row) {
  switch (row) {
  case 1: return {true, false, false, false};
  case 2: return {false, false, false, true};
  case 3: return {false, true, true, false};
  case 4: return {true, true, true, false};
  case 5: return {false, false, true, true};
  default: return {};
  }
}

// A rounded field antialiased against the panel it sits on; the panel around it becomes the key.
void RoundField(QImage& img, QRect r, QColor fill, QColor line, QColor panel, QColor key, qreal radius) {
  QImage part = ImageLike(img, r.size());
  part.fill(panel);
  {
    QPainter p(&part);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(line, 1));
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(Units(part)).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
  }
  KeyOut(part, panel, key);
  Blit(img, part, r.topLeft());
}

// A piece of the base bitmap drawn by `paint` on `aa` (the colour it will sit on), then keyed.
template <class F>
void KeyedPiece(QImage& img, QRect r, QColor aa, QColor key, F paint) {
  QImage part = ImageLike(img, r.size());
  part.fill(aa);
  {
    QPainter p(&part);
    p.setRenderHint(QPainter::Antialiasing);
    paint(p, Units(part));
  }
  KeyOut(part, aa, key);
  Blit(img, part, r.topLeft());
}

} // namespace

QImage DrawBaseBitmap(int scale) {
  const TLight c;
  QImage img(QSize(820, 128) * scale, QImage::Format_RGB32);
  img.setDevicePixelRatio(scale);
  img.fill(c.panel);

  TCellLook bar{c.panel, c.text, c.accent, QColor(0, 0, 0, 18), QColor(0x1F, 0x5F, 0xBF, 46), c.key};
  for (int i = 0; i < 31; ++i)
    for (int row = 0; row < 6; ++row)
      if (kMainStrips[i].icon != TIcon::None)
        PaintCell(img, QRect(21 * i, 21 * row, 21, 21), kMainStrips[i].icon, kMainStrips[i].checked, 15, bar,
                  BuiltInRow(row));
  // The empty strip holds only the key colour.
  {
    QPainter p(&img);
    p.fillRect(QRect(21 * 14, 0, 21, 126), c.key);
  }
  // Caption buttons sit on the caption picture: white glyphs, faces of white.
  TCellLook cap{c.captionActive, c.captionText, Rgb(0xFFD75E), QColor(255, 255, 255, 40), QColor(0, 0, 0, 50), c.key};
  for (int i = 0; i < 5; ++i)
    for (int row = 0; row < 6; ++row) {
      TCellLook look = cap;
      TCellState s = BuiltInRow(row);
      if (i == 4 && s.hover && !s.disabled)
        look.hoverFace = Rgb(0xD9443A); // closing shows red under the pointer
      PaintCell(img, QRect(652 + 15 * i, 15 * row, 15, 15), kCaptionStrips[i].icon, kCaptionStrips[i].checked, 11, look,
                s);
    }

  // Position glyphs: strip at (726, 0), each glyph (727 + offset, 1, width, 17).
  auto glyphs = [&](int stripY, int digitStep, int digitWidth, int colonOffset, QColor field) {
    QImage strip = ImageLike(img, QSize(94, 17));
    strip.fill(field);
    QPainter p(&strip);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    for (int d = 0; d < 10; ++d)
      DrawDigit(p, QChar('0' + d), QRectF(digitStep * d, 0, digitWidth, 17), c.text, 15);
    // The colon: two square dots on the digits' centre line.
    p.fillRect(QRectF(colonOffset, 5, 2, 2), c.text);
    p.fillRect(QRectF(colonOffset, 10, 2, 2), c.text);
    return strip;
  };
  {
    QImage strip = glyphs(0, 8, 7, 80, c.field);
    QPainter p(&strip);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(c.text, 1.4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(83 + 3.3, 3.5), QPointF(83 + 0.7, 13.5)); // "/"
    p.drawLine(QPointF(88 + 0.7, 3.5), QPointF(88 + 3.3, 13.5)); // "\"
    p.end();
    KeyOut(strip, c.field, c.key);
    Blit(img, strip, QPoint(727, 1));
  }
  {
    QImage strip = glyphs(18, 9, 8, 90, c.field);
    KeyOut(strip, c.field, c.key);
    Blit(img, strip.copy(QRect(QPoint(0, 0), QSize(92, 17) * scale)), QPoint(727, 19));
  }
  // Volume: a rising wedge (727, 37, 60, 17) and a thumb (788, 37, 5, 17).
  KeyedPiece(img, QRect(727, 37, 60, 17), c.panel, c.key, [&](QPainter& p, QRect) {
    QPainterPath wedge;
    wedge.moveTo(1, 13.5);
    wedge.lineTo(58.5, 3.5);
    wedge.lineTo(58.5, 13.5);
    wedge.closeSubpath();
    p.setPen(QPen(c.line.darker(110), 1));
    p.setBrush(c.field);
    p.drawPath(wedge);
  });
  KeyedPiece(img, QRect(788, 37, 5, 17), c.panel, c.key, [&](QPainter& p, QRect) {
    p.setPen(Qt::NoPen);
    p.setBrush(c.accent);
    p.drawRoundedRect(QRectF(0.5, 1.5, 4, 14), 2, 2);
  });
  // Clock face (727, 55, 53, 21) and position face (652, 105, 106, 21).
  RoundField(img, QRect(727, 55, 53, 21), c.field, c.line, c.panel, c.key, 4);
  RoundField(img, QRect(652, 105, 106, 21), c.field, c.line, c.panel, c.key, 4);
  // Load meter (727, 77), 9 × 21: empty, and full 10 pixels to the right.
  for (int full = 0; full < 2; ++full) {
    QPainter p(&img);
    p.fillRect(QRect(727 + 10 * full, 77, 9, 21), c.panel);
    for (int y = 1; y < 21; y += 3)
      p.fillRect(QRect(727 + 10 * full + 1, 77 + y, 7, 2), full ? c.accent : c.line);
  }
  // Seek bar: a soft grip behind the marker (747, 77, 17, 17), the marker (765, 77, 9, 9) and
  // the bookmark mark (765, 87, 9, 9).
  KeyedPiece(img, QRect(747, 77, 17, 17), c.panel, c.key, [&](QPainter& p, QRect) {
    p.setPen(Qt::NoPen);
    p.setBrush(Rgb(0xCFE0F7));
    p.drawRoundedRect(QRectF(2, 8, 13, 9), 4.5, 4.5);
  });
  KeyedPiece(img, QRect(765, 77, 9, 9), c.panel, c.key, [&](QPainter& p, QRect) {
    p.setPen(QPen(c.field, 1.2));
    p.setBrush(c.accent);
    p.drawEllipse(QRectF(0.6, 0.6, 7.8, 7.8));
  });
  KeyedPiece(img, QRect(765, 87, 9, 9), c.panel, c.key, [&](QPainter& p, QRect) {
    QPainterPath d;
    d.moveTo(4.5, 0.5);
    d.lineTo(8.5, 4.5);
    d.lineTo(4.5, 8.5);
    d.lineTo(0.5, 4.5);
    d.closeSubpath();
    p.setPen(Qt::NoPen);
    p.fillPath(d, Rgb(0xE8A317));
  });
  // Popup menu (dark, as the default look): its check mark at (803, 41) and the category pictures
  // in two columns from (786, 58), 16 x 16 on the key, antialiased against the icon column.
  const QColor menuBg = Rgb(0x26282C), menuColumn = Rgb(0x34373C), menuText = Rgb(0xE8EAED);
  KeyedPiece(img, QRect(803, 41, 16, 16), menuColumn, c.key, [&](QPainter& p, QRect) {
    QPainterPath tick;
    tick.moveTo(3.5, 8.5);
    tick.lineTo(6.8, 11.8);
    tick.lineTo(12.8, 4.5);
    p.setPen(QPen(Rgb(0x3D8BFD), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(tick);
  });
  const struct {
    int x, y;
    TIcon icon;
  } categories[] = {{786, 58, TIcon::Eject},       {786, 75, TIcon::Play},     {786, 92, TIcon::SpeedPlay},
                    {786, 109, TIcon::FullScreen}, {803, 58, TIcon::Playlist}, {803, 75, TIcon::VideoProps},
                    {803, 92, TIcon::Speaker},     {803, 109, TIcon::Prefs}};
  for (const auto& cat : categories)
    KeyedPiece(img, QRect(cat.x, cat.y, 16, 16), menuColumn, c.key,
               [&](QPainter& p, QRect) { DrawIcon(p, cat.icon, QRectF(1, 1, 14, 14), menuText); });
  // The colours the program reads from its base bitmap.
  {
    QPainter p(&img);
    p.fillRect(QRect(759, 100, 21, 28), c.panel);
  }
  auto put = [&](int x, int y, QColor col) { PutUnit(img, x, y, col); };
  put(761, 103, c.captionActive);
  put(770, 103, c.captionInactive);
  put(762, 104, c.captionText);
  put(771, 104, c.captionTextInactive);
  put(761, 107, QColor(0, 0, 0)); // video area
  put(761, 114, c.panel);         // control panel and built-in bars
  put(773, 109, c.field);         // playlist background
  put(762, 117, c.secondary);     // seek scale and upper line
  put(763, 118, c.field);         // seek lower line
  put(771, 121, c.key);           // transparent key of the pieces
  put(777, 113, menuBg);          // menu: item background
  put(775, 113, menuColumn);      // icon column and separators
  put(778, 114, menuText);        // item text
  put(778, 118, Rgb(0x6F747B));   // disabled item text
  put(775, 119, Rgb(0x3D8BFD));   // highlight frame
  put(776, 120, Rgb(0x2B4C7E));   // highlight fill
  put(777, 121, Rgb(0xFFFFFF));   // highlighted item text
  return img;
}

QImage DrawMainBorder() {
  // Grey levels: the window tints them with the caption colour (level 255 = the colour itself).
  const int w = 24, h = 53;
  QImage img(w, h, QImage::Format_RGB32);
  auto level = [](int l) { return QColor(l, l, l); };
  img.fill(level(255));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int l = 255;
      if (y >= 5 && y <= 23 && x >= 5 && x < w - 5)
        l = 255 - (y - 5); // the caption: a slight fall from top to bottom
      if (y == 24 && x >= 5 && x < w - 5)
        l = 205; // the caption's lower edge
      if (x == 0 || y == 0 || x == w - 1 || y == h - 1)
        l = 150; // the outline
      img.setPixelColor(x, y, level(l));
    }
  return img;
}

// The program's mark: a ring with a play triangle, in the accent's gradient.
static void DrawMark(QPainter& p, QPointF centre, qreal radius, qreal stroke) {
  QLinearGradient g(centre.x(), centre.y() - radius, centre.x(), centre.y() + radius);
  g.setColorAt(0, Rgb(0x5A9CFF));
  g.setColorAt(1, Rgb(0x1F5FBF));
  p.setPen(QPen(QBrush(g), stroke));
  p.drawEllipse(centre, radius, radius);
  QPainterPath tri;
  tri.moveTo(centre.x() - radius * 0.32, centre.y() - radius * 0.5);
  tri.lineTo(centre.x() + radius * 0.55, centre.y());
  tri.lineTo(centre.x() - radius * 0.32, centre.y() + radius * 0.5);
  tri.closeSubpath();
  p.fillPath(tri, QBrush(g));
}

void DrawLogoInto(QPainter& p, QRectF r, bool dark) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  qreal s = std::min(r.width(), r.height());
  QPointF centre(r.center().x(), r.top() + s * 0.42);
  qreal radius = s * 0.27;
  DrawMark(p, centre, radius, s * 0.05);
  QFont f("DejaVu Sans");
  f.setPixelSize(static_cast<int>(s * 0.15));
  f.setBold(true);
  f.setLetterSpacing(QFont::PercentageSpacing, 108);
  p.setFont(f);
  p.setPen(dark ? Rgb(0xE8EAED) : Rgb(0x1B1F24));
  p.drawText(QRectF(r.left(), centre.y() + radius + s * 0.06, r.width(), s * 0.2), Qt::AlignHCenter | Qt::AlignTop,
             "Zelvar");
  p.restore();
}

namespace {
// The program icon's drawing as shares of its size, for the bitmaps and the scalable one alike: a
// rounded graphite tile and a blue play triangle, each with a gradient from top to bottom.
constexpr double kIconInset = 0.06, kIconRadius = 0.2;
constexpr double kIconTriangle[6] = {0.38, 0.27, 0.74, 0.5, 0.38, 0.73};
constexpr unsigned kIconTile[2] = {0x2A2C31, 0x17181B}, kIconPlay[2] = {0x5A9CFF, 0x1F5FBF};
} // namespace

QImage DrawAppIcon(int size) {
  QImage img(size, size, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  QRectF r(size * kIconInset, size * kIconInset, size * (1 - 2 * kIconInset), size * (1 - 2 * kIconInset));
  QLinearGradient g(r.topLeft(), r.bottomLeft());
  g.setColorAt(0, Rgb(kIconTile[0]));
  g.setColorAt(1, Rgb(kIconTile[1]));
  p.setPen(Qt::NoPen);
  p.setBrush(g);
  p.drawRoundedRect(r, size * kIconRadius, size * kIconRadius);
  QLinearGradient a(0, r.top(), 0, r.bottom());
  a.setColorAt(0, Rgb(kIconPlay[0]));
  a.setColorAt(1, Rgb(kIconPlay[1]));
  QPainterPath tri;
  tri.moveTo(size * kIconTriangle[0], size * kIconTriangle[1]);
  tri.lineTo(size * kIconTriangle[2], size * kIconTriangle[3]);
  tri.lineTo(size * kIconTriangle[4], size * kIconTriangle[5]);
  tri.closeSubpath();
  p.setBrush(a);
  p.drawPath(tri);
  return img;
}

std::string AppIconSvg() {
  constexpr double s = 256;
  auto num = [](double v) { return QString::number(v, 'f', 2).toStdString(); };
  auto colour = [](unsigned rgb) { return Rgb(rgb).name().toStdString(); };
  const double top = s * kIconInset, bottom = s * (1 - kIconInset);
  auto gradient = [&](const char* id, const unsigned(&c)[2]) {
    return std::string("    <linearGradient id=\"") + id + "\" x1=\"0\" y1=\"" + num(top) + "\" x2=\"0\" y2=\"" +
           num(bottom) + "\" gradientUnits=\"userSpaceOnUse\">\n      <stop offset=\"0\" stop-color=\"" + colour(c[0]) +
           "\"/>\n      <stop offset=\"1\" stop-color=\"" + colour(c[1]) + "\"/>\n    </linearGradient>\n";
  };
  std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\"0 0 256 256\">\n"
                    "  <title>Zelvar</title>\n  <defs>\n";
  svg += gradient("tile", kIconTile) + gradient("play", kIconPlay) + "  </defs>\n";
  svg += "  <rect x=\"" + num(top) + "\" y=\"" + num(top) + "\" width=\"" + num(bottom - top) + "\" height=\"" +
         num(bottom - top) + "\" rx=\"" + num(s * kIconRadius) + "\" fill=\"url(#tile)\"/>\n";
  svg += "  <path d=\"M" + num(s * kIconTriangle[0]) + " " + num(s * kIconTriangle[1]) + " L" +
         num(s * kIconTriangle[2]) + " " + num(s * kIconTriangle[3]) + " L" + num(s * kIconTriangle[4]) + " " +
         num(s * kIconTriangle[5]) + " Z\" fill=\"url(#play)\"/>\n</svg>\n";
  return svg;
}

QImage DrawLogo(QSize size, QColor background, bool dark) {
  QImage img(size, QImage::Format_RGB32);
  img.fill(background);
  QPainter p(&img);
  QRectF r(0, 0, size.width(), size.height());
  // A wide frame: the mark on the left, the name beside it.
  p.setRenderHint(QPainter::Antialiasing);
  qreal s = size.height();
  QPointF centre(s * 0.55, s * 0.5);
  qreal radius = s * 0.33;
  DrawMark(p, centre, radius, s * 0.06);
  QFont f("DejaVu Sans");
  f.setPixelSize(static_cast<int>(s * 0.36));
  f.setBold(true);
  p.setFont(f);
  p.setPen(dark ? Rgb(0xE8EAED) : Rgb(0x1B1F24));
  p.drawText(QRectF(s * 1.05, 0, r.width() - s * 1.05, s), Qt::AlignVCenter | Qt::AlignLeft, "Zelvar");
  return img;
}

QImage DrawSpringLogo(QSize size) {
  QImage img = DrawLogo(size, Qt::black, true);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  // Three small blossoms above the name.
  const QPointF centres[] = {{size.width() * 0.62, size.height() * 0.18},
                             {size.width() * 0.74, size.height() * 0.12},
                             {size.width() * 0.86, size.height() * 0.2}};
  for (QPointF c : centres) {
    p.setPen(Qt::NoPen);
    p.setBrush(Rgb(0xF7A8C8));
    for (int i = 0; i < 5; ++i) {
      qreal a = i * 2 * M_PI / 5;
      p.drawEllipse(c + QPointF(4.5 * std::cos(a), 4.5 * std::sin(a)), 3.6, 3.6);
    }
    p.setBrush(Rgb(0xFFD75E));
    p.drawEllipse(c, 2.2, 2.2);
  }
  return img;
}

std::string ToBmp(const QImage& image) {
  QImage rgb = image.convertToFormat(QImage::Format_RGB32);
  zv::TBitmap32 b(rgb.width(), rgb.height());
  for (int y = 0; y < rgb.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
    for (int x = 0; x < rgb.width(); ++x)
      b.Row(y)[x] = row[x] | 0xFF000000u;
  }
  return zv::WriteBmp(b);
}

std::string PixelBytes(const QImage& image) {
  const QImage argb = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  std::string out = "ZVPX";
  const auto put32 = [&out](uint32_t v) {
    for (int i = 0; i < 4; ++i)
      out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  put32(static_cast<uint32_t>(argb.width()));
  put32(static_cast<uint32_t>(argb.height()));
  for (int y = 0; y < argb.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    for (int x = 0; x < argb.width(); ++x)
      put32(row[x]);
  }
  return out;
}

std::string PngBytes(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  QFile f(QString::fromStdString(path));
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
    return false;
  return f.write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size());
}

} // namespace art
