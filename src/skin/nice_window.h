#pragma once

// A model-bound skin's window: a borderless top-level form whose panel is the WINDOW element's
// control, sized and moved by the user with the edges snapping to the work area.
#include "skin/nice_control.h"
#include "skin/nice_window_logic.h"

#include <functional>

class QKeyEvent;

namespace zv {

class TSkinWindow;

class TSkinForm : public QWidget {
public:
  explicit TSkinForm(TNiceContext& context);
  ~TSkinForm() override;

  // The resizing border's width and the smallest size the form takes, whoever resizes it.
  void SetBorder(int width) { border_ = std::max(width, 0); }
  int Border() const { return border_; }
  void SetMinimum(TPoint size);
  TPoint Minimum() const { return minimum_; }
  void SetPanel(TSkinWindow* panel) { panel_ = panel; }
  TSkinWindow* Panel() const { return panel_; }

  TNiceHit HitAt(QPoint local) const { return NiceFormHitTest(TPoint{local.x(), local.y()}, Size(), border_); }
  // The user sizes the form by its edge: from here on the pointer's moves resize it.
  void StartSizing(TNiceHit edge, QPoint globalPos);
  void SizeTo(QPoint globalPos);
  void StopSizing() { sizing_ = TNiceHit::Client; }
  bool Sizing() const { return sizing_ != TNiceHit::Client; }

  // Keys pressed in the form, for the program's key bindings.
  std::function<void(QKeyEvent&)> onKey;

protected:
  void resizeEvent(QResizeEvent*) override;
  void wheelEvent(class QWheelEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

private:
  TPoint Size() const { return TPoint{width(), height()}; }
  TNiceContext& context_;
  TSkinWindow* panel_ = nullptr;
  int border_ = 0;
  TPoint minimum_{50, 50};
  TNiceHit sizing_ = TNiceHit::Client;
  QPoint sizingStart_;
  QRect geometryStart_;
};

// The WINDOW element's control: the panel that fills its form.
class TSkinWindow : public TNiceControl {
public:
  TSkinWindow(TSkinForm& form, TNiceContext& context, const TNiceControlType& type);
  ~TSkinWindow() override;
  void LoadFromNode(const TNiceNode& node) override;
  TSkinForm& Form() const { return form_; }

protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

private:
  TSkinForm& form_;
};

} // namespace zv
