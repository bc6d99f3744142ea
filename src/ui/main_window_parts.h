#pragma once

// Widgets of the main window that more than one of its files makes or paints.
#include "ui/main_window.h"

#include <QColor>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

namespace zv {

// The bar between the video area and the playlist panel: dragging it sets the panel's width.
class TSplitterBar : public QWidget {
public:
  explicit TSplitterBar(TfrMain& w, QWidget* parent) : QWidget(parent), w_(w) {
    setObjectName("PlaylistSplitter");
    setCursor(Qt::SplitHCursor);
  }
  QColor colour{0x40, 0x40, 0x40};

protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), colour); }
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton) {
      pressX_ = e->globalPosition().toPoint().x();
      startWidth_ = w_.PlaylistWidth();
    }
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (e->buttons() & Qt::LeftButton)
      w_.SetPlaylistWidth(startWidth_ + pressX_ - e->globalPosition().toPoint().x());
  }

private:
  TfrMain& w_;
  int pressX_ = 0, startWidth_ = 0;
};

} // namespace zv
