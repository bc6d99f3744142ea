#pragma once

// What the drawings of the plain look's base bitmap and of the package skins share: button cells,
// the pixel fonts and the program's logo.
#include "icons.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace art {

inline QColor Rgb(unsigned v) { return QColor((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF); }

// How a button cell is drawn: on a flat background, with faces for hover and press.
struct TCellLook {
  QColor bg, glyph, accent, hoverFace, downFace;
  std::optional<QColor> key; // background pixels become the key colour afterwards
  bool hero = false;         // the round accent-filled play button
};

struct TCellState {
  bool hover = false, down = false, checked = false, disabled = false;
};

// One button cell in the given state.
void PaintCell(QImage& sheet, QRect cell, TIcon icon, TIcon checkedIcon, int box, const TCellLook& look, TCellState s);

// Background pixels untouched by antialiased drawing become the key colour.
void KeyOut(QImage& cell, QColor bg, QColor key);

// Copies a part into the sheet as it is (no blending).
void Blit(QImage& sheet, const QImage& part, QPoint at);
// A package button area: `cols` × `rows` cells one pixel apart; rows normal, hovered, pressed,
// disabled; column 1 is the checked state of a toggle.
void PaintButtonArea(QImage& sheet, QPoint at, QSize button, int cols, int rows, TIcon icon, TIcon checkedIcon, int box,
                     const TCellLook& look);

// Pixel fonts of the package skin: each glyph a column of rows, '#' lit.
extern const std::array<const char*, 7> kDigit7[10];
extern const std::array<const char*, 5> kDigit5[10];

// Art is drawn in units; a picture for screens of twice the density has a device pixel ratio of 2
// and two pixels a unit each way. A picture of `size` units at the density of `like`:
inline QImage ImageLike(const QImage& like, QSize size, QImage::Format format = QImage::Format_RGB32) {
  const int scale = static_cast<int>(like.devicePixelRatio());
  QImage img(size * scale, format);
  img.setDevicePixelRatio(scale);
  return img;
}

// A picture's rectangle in units (QImage::rect() counts pixels).
inline QRect Units(const QImage& img) { return QRect(QPoint(0, 0), img.deviceIndependentSize().toSize()); }

// Sets every pixel of the unit at (x, y): pixel art stays made of whole units at any density.
inline void PutUnit(QImage& img, int x, int y, QColor colour) {
  const int scale = static_cast<int>(img.devicePixelRatio());
  for (int dy = 0; dy < scale; ++dy)
    for (int dx = 0; dx < scale; ++dx)
      img.setPixelColor(x * scale + dx, y * scale + dy, colour);
}

template <size_t N>
void PutPixels(QImage& img, int x, int y, const std::array<const char*, N>& rows, QColor lit) {
  for (size_t r = 0; r < N; ++r)
    for (int c = 0; rows[r][c]; ++c)
      if (rows[r][c] == '#')
        PutUnit(img, x + c, y + static_cast<int>(r), lit);
}

// A font strip: glyph runs of the given widths, alternating marker colours on the last row.
struct TGlyphRun {
  char c;
  int width;
};
void FontMarkers(QImage& img, QPoint at, int height, const std::vector<TGlyphRun>& runs);

// The program's logo (its mark over its name) fitted into a rectangle, for a dark or a light
// background.
void DrawLogoInto(QPainter& p, QRectF r, bool dark);

} // namespace art
