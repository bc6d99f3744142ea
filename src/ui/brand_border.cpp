#include "ui/brand_border.h"

#include "skin/opti_controls.h"
#include "ui/base_skin.h"

#include <QImage>
#include <QPainter>

namespace zv {

TBrandBorder::TBrandBorder() { LoadBuiltIn(); }

void TBrandBorder::SetPicture(const TBitmap32& picture, TMargins margins) {
  picture_ = picture;
  activeCopy_ = picture;
  inactiveCopy_ = picture;
  margins_ = margins;
}

void TBrandBorder::LoadBuiltIn() { SetPicture(TBaseSkin::BuiltInBorder(), TMargins{}); }

void TBrandBorder::SetColors(uint32_t active, uint32_t inactive) {
  activeCopy_ = TintPicture(picture_, active);
  inactiveCopy_ = TintPicture(picture_, inactive);
}

QRect TBrandBorder::InnerRect(QSize w) const {
  TMargins m = Margins();
  return QRect(m.left, m.top, w.width() - m.left - m.right, w.height() - m.top - m.bottom);
}

THit TBrandBorder::HitTest(QPoint p, QSize w) const {
  if (!framed_)
    return THit::Client;
  return BorderHitTest(p.x(), p.y(), w.width(), w.height());
}

void TBrandBorder::PaintFrame(QPainter& p, QSize window, bool panelVisible, bool panelEnabled) {
  if (!framed_ || InnerRect(window).left() == 0)
    return;
  // The bands of the border are drawn, and the inside, which the caption, the picture and the
  // panels cover, is filled black: a picture of the whole window would be megabytes made and
  // drawn at every paint of a large one.
  const TBitmap32& art = active_ ? activeCopy_ : inactiveCopy_;
  const int W = window.width(), H = window.height();
  constexpr int kTop = 24, kEdge = 5; // the caption band and the other three
  const QRect bands[] = {{0, 0, W, kTop},
                         {0, H - kEdge, W, kEdge},
                         {0, kTop, kEdge, H - kTop - kEdge},
                         {W - kEdge, kTop, kEdge, H - kTop - kEdge}};
  for (const QRect& band : bands) {
    if (band.isEmpty())
      continue;
    TBitmap32 piece(band.width(), band.height());
    PaintFrameCells(art, piece, W, H, band.x(), band.y());
    DrawBitmap(p, band.x(), band.y(), piece);
  }
  if (const QRect inside(kEdge, kTop, W - 2 * kEdge, H - kTop - kEdge); !inside.isEmpty())
    p.fillRect(inside, Qt::black);
  // Visual themes are not a thing of this platform.
  constexpr bool kThemed = false;
  AdjustBorderPicture(activeCopy_, panelVisible, panelEnabled, kThemed);
  AdjustBorderPicture(inactiveCopy_, panelVisible, panelEnabled, kThemed);
}

} // namespace zv
