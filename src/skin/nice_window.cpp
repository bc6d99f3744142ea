/*
 * Runs a model-bound skin's borderless top-level form and the panel that fills it. The panel
 * registers itself with the form when created and unregisters when destroyed; the form sets the
 * panel's geometry to its whole rectangle, and the panel's resize sets the form's mask from the
 * panel's shape. A left press on the border starts sizing in the form, each later move resizes it
 * through SizeNiceForm with the edges snapping to the work area, and any release stops it. Wheel
 * turns become application commands, and key presses go to onKey when one is set.
 */
#include "skin/nice_window.h"

#include "core/session_log.h"
#include "core/text_util.h"
#include "skin/plain_text.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QWheelEvent>

namespace zv {

namespace {

// The Client hit, and any other, gets the plain arrow.
Qt::CursorShape CursorOfEdge(TNiceHit hit) {
  switch (hit) {
  case TNiceHit::Left:
  case TNiceHit::Right: return Qt::SizeHorCursor;
  case TNiceHit::Top:
  case TNiceHit::Bottom: return Qt::SizeVerCursor;
  case TNiceHit::TopLeft:
  case TNiceHit::BottomRight: return Qt::SizeFDiagCursor;
  case TNiceHit::TopRight:
  case TNiceHit::BottomLeft: return Qt::SizeBDiagCursor;
  default: return Qt::ArrowCursor;
  }
}

// QRect::right() is left + width - 1, so the TRect is built from the width and height to get an
// exclusive right and bottom edge.
TRect RectOf(const QRect& r) { return TRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }

} // namespace

TSkinForm::TSkinForm(TNiceContext& context)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), context_(context) {
  // The form starts with the default minimum of 50 x 50.
  setMinimumSize(minimum_.x, minimum_.y);
}

// The panel goes first, while the form is still whole: it tells the form as it goes.
TSkinForm::~TSkinForm() { delete panel_; }

void TSkinForm::SetMinimum(TPoint size) {
  // Each part is held to 1..16384.
  minimum_ = TPoint{std::clamp(size.x, 1, 16384), std::clamp(size.y, 1, 16384)};
  setMinimumSize(minimum_.x, minimum_.y); // sizes the program sets are held to it as well
}

void TSkinForm::StartSizing(TNiceHit edge, QPoint globalPos) {
  sizing_ = edge;
  sizingStart_ = globalPos;
  // Each SizeTo applies the pointer's whole movement since this press to this starting rectangle,
  // so rounding never builds up over many moves.
  geometryStart_ = geometry();
}

void TSkinForm::SizeTo(QPoint globalPos) {
  if (!Sizing())
    return;
  const QPoint d = globalPos - sizingStart_;
  QRect r = geometryStart_;
  // Only the edges the hit names move, each by the pointer's offset; e.g. TopRight shifts the top
  // by the vertical offset and the right by the horizontal one.
  switch (sizing_) {
  case TNiceHit::Left: r.setLeft(r.left() + d.x()); break;
  case TNiceHit::Right: r.setRight(r.right() + d.x()); break;
  case TNiceHit::Top: r.setTop(r.top() + d.y()); break;
  case TNiceHit::Bottom: r.setBottom(r.bottom() + d.y()); break;
  case TNiceHit::TopLeft: r.setTopLeft(r.topLeft() + d); break;
  case TNiceHit::TopRight:
    r.setTop(r.top() + d.y());
    r.setRight(r.right() + d.x());
    break;
  case TNiceHit::BottomLeft:
    r.setBottom(r.bottom() + d.y());
    r.setLeft(r.left() + d.x());
    break;
  case TNiceHit::BottomRight: r.setBottomRight(r.bottomRight() + d); break;
  // A Client hit changes nothing.
  default: return;
  }
  QScreen* s = screen();
  // Without a screen the work area is a 16384-pixel square and the screen width 0, which makes the
  // snapping distance 0 and so turns snapping off.
  const QRect work = s ? s->availableGeometry() : QRect(0, 0, 1 << 14, 1 << 14);
  const int screenWidth = s ? s->geometry().width() : 0;
  const TRect sized = SizeNiceForm(RectOf(r), sizing_, RectOf(work), screenWidth, minimum_);
  setGeometry(sized.left, sized.top, sized.Width(), sized.Height());
}

// The panel fills the form; its own resize gives the form its shape.
void TSkinForm::resizeEvent(QResizeEvent*) {
  if (panel_)
    panel_->setGeometry(rect());
}

void TSkinForm::wheelEvent(QWheelEvent* e) {
  const int turn = e->angleDelta().y();
  // A purely horizontal turn runs no command but is still accepted.
  if (turn != 0)
    context_.entities->Execute(turn > 0 ? "Application.OnWheelForward" : "Application.OnWheelBackward");
  e->accept();
}

void TSkinForm::keyPressEvent(QKeyEvent* e) {
  if (onKey)
    onKey(*e);
  else
    QWidget::keyPressEvent(e);
}

// ---------------------------------------------------------------------------------------------

TSkinWindow::TSkinWindow(TSkinForm& form, TNiceContext& context, const TNiceControlType& type)
    : TNiceControl(&form, context, type), form_(form) {
  Log("+TSkinWindow.Create");
  // Once registered, the form's resizeEvent gives this panel its geometry and the form's
  // destructor deletes it.
  form.SetPanel(this);
  setMouseTracking(true);
  Log("-TSkinWindow.Create");
}

TSkinWindow::~TSkinWindow() {
  Log("+TSkinWindow.Destroy");
  // Clearing the form's pointer keeps the form from deleting this panel a second time or sizing it
  // once it is gone.
  form_.SetPanel(nullptr);
  Log("-TSkinWindow.Destroy");
}

void TSkinWindow::LoadFromNode(const TNiceNode& node) {
  // Defaults: Size 100 x 100, a Resizer border of 0 (no sizing edge), MinSize 50 x 50.
  const TPoint size = ParsePairOr(node.Attr("Size"), TPoint{100, 100});
  form_.SetBorder(StrToIntDef(Trim(node.Attr("Resizer")), 0));
  form_.SetMinimum(ParsePairOr(node.Attr("MinSize"), TPoint{50, 50}));
  // The form is sized before the base class loads the node, after the panel has registered, so the
  // form's resize already reaches the panel.
  form_.resize(std::clamp(size.x, 1, 16384), std::clamp(size.y, 1, 16384));
  TNiceControl::LoadFromNode(node);
  // The form is named after the control's id, prefixed "fr", once the base class has loaded the
  // node.
  form_.setObjectName(QString::fromStdString("fr" + Id()));
  // Centred on the primary screen; without one the form stays where it is.
  if (QScreen* s = QGuiApplication::primaryScreen()) {
    const QRect screen = s->geometry();
    form_.move(screen.left() + (screen.width() - form_.width()) / 2,
               screen.top() + (screen.height() - form_.height()) / 2);
  }
  setGeometry(form_.rect());
}

void TSkinWindow::resizeEvent(QResizeEvent* e) {
  TNiceControl::resizeEvent(e);
  // An empty shape clears the mask, so the form shows as a plain rectangle.
  const QRegion shape = NiceShapeOf(*this);
  if (shape.isEmpty())
    form_.clearMask();
  else
    form_.setMask(shape);
}

// Points on the border size the window; the rest drags it.
void TSkinWindow::mousePressEvent(QMouseEvent* e) {
  const TNiceHit hit = form_.HitAt(e->position().toPoint());
  // Only the left button on the border sizes; any other button, or a press in the client area,
  // goes to the base control.
  if (hit != TNiceHit::Client && e->button() == Qt::LeftButton) {
    form_.StartSizing(hit, e->globalPosition().toPoint());
    e->accept();
    return;
  }
  TNiceControl::mousePressEvent(e);
}

void TSkinWindow::mouseMoveEvent(QMouseEvent* e) {
  // While sizing, moves go only to the form's sizing and are not passed on.
  if (form_.Sizing()) {
    form_.SizeTo(e->globalPosition().toPoint());
    return;
  }
  // With no button held the cursor follows the edge under the pointer, the arrow inside.
  if (e->buttons() == Qt::NoButton)
    setCursor(CursorOfEdge(form_.HitAt(e->position().toPoint())));
  TNiceControl::mouseMoveEvent(e);
}

void TSkinWindow::mouseReleaseEvent(QMouseEvent* e) {
  // Every release stops sizing, even when none was started, and is then passed on.
  form_.StopSizing();
  TNiceControl::mouseReleaseEvent(e);
}

} // namespace zv
