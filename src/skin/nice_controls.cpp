/*
 * Paints and drives the small model-bound skin controls, each reading its settings from a skin
 * node in LoadFromNode and repainting into a TBitmap32 canvas. Buttons, links and the menu bar
 * track a left press and act on release; the radio list and menu bar keep a hovered index from
 * pointer moves. Text controls use the fitting and layout rules of nice_control_logic, measured
 * with the control's canvas font. Entities feed values in through EntityChanged, the edit box and
 * radio list write them back, and the caption, animation and diagram follow timer entities to
 * refresh.
 */
#include "skin/nice_controls.h"

#include "core/text_util.h"
#include "skin/nice_window_logic.h"
#include "skin/plain_text.h"

#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

namespace zv {

namespace {

constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

TTextMeasure MeasureWith(const TNiceFont& font) {
  // The font is captured by value, so the measure stays valid after the caller's font goes away.
  return [font](std::string_view t) { return font.Width(t); };
}

void FillBox(TBitmap32& canvas, TRect r, uint32_t fill, uint32_t outline) {
  canvas.FillRect(r, fill);
  // An empty rectangle gets no outline; otherwise each edge is one pixel inside r.
  if (r.Width() <= 0 || r.Height() <= 0)
    return;
  canvas.FillRect(TRect{r.left, r.top, r.right, r.top + 1}, outline);
  canvas.FillRect(TRect{r.left, r.bottom - 1, r.right, r.bottom}, outline);
  canvas.FillRect(TRect{r.left, r.top, r.left + 1, r.bottom}, outline);
  canvas.FillRect(TRect{r.right - 1, r.top, r.right, r.bottom}, outline);
}

bool LeftButton(const QMouseEvent* e) { return e->button() == Qt::LeftButton; }

} // namespace

// ---------------------------------------------------------------------------------------------
// Button and check box

void TNiceButton::EntityChanged(TEntityHolder& holder) {
  TNiceActiveControl::EntityChanged(holder);
  if (auto* number = dynamic_cast<TBasicEntity*>(holder.Entity()))
    state_ = static_cast<int>(std::clamp<int64_t>(number->value, 0, 1 << 20));
}

void TNiceButton::PaintBackground(TBitmap32& canvas) {
  if (!BackgroundPack()) {
    TNiceActiveControl::PaintBackground(canvas);
    return;
  }
  const int index = NiceButtonImage(state_, Hovered(), pressed_, IsOn());
  DrawImage(BackgroundPack()->Image(index), canvas, TRect{0, 0, canvas.Width(), canvas.Height()});
}

void TNiceButton::mousePressEvent(QMouseEvent* e) {
  // Accepted in every case, so the press never reaches the parent.
  e->accept();
  if (!LeftButton(e) || !IsOn())
    return;
  pressed_ = true;
  update();
}

// The press does not hold the pointer: a release away from the button does nothing.
void TNiceButton::mouseReleaseEvent(QMouseEvent* e) {
  e->accept();
  if (!LeftButton(e) || !pressed_)
    return;
  pressed_ = false;
  update();
  // Only a release inside the button's own rectangle runs the link.
  if (rect().contains(e->position().toPoint()))
    ExecuteLink();
}

void TNiceButton::MouseLeft() {
  // Leaving clears the press, so a later release runs nothing.
  pressed_ = false;
  update();
}

void TNiceCheckBox::LoadFromNode(const TNiceNode& node) {
  TNiceButton::LoadFromNode(node);
  // A missing or non-numeric Indent gives 4.
  indent_ = StrToIntDef(Trim(node.Attr("Indent")), 4);
  text_ = node.Attr("Text");
  Follow("Application.Languages", [this] { LanguageChanged(); });
}

std::pair<std::string, std::string> TNiceCheckBox::Lines() const {
  // Without a Text attribute the caption is the language text of the link.
  const std::string text = text_.empty() ? context_.Lang(Link()) : text_;
  // Three pixels are kept free to the right of the indented text.
  return WrapNiceCheckText(text, width() - indent_ - 3, MeasureWith(CanvasFont()));
}

void TNiceCheckBox::Paint(TBitmap32& canvas) {
  const TNiceFont font = CanvasFont();
  const auto [first, second] = Lines();
  const int h = font.Height(first);
  if (second.empty()) {
    font.Draw(canvas, indent_, (height() - h) / 2, first, TextArgb());
    return;
  }
  // Two lines with a 1-pixel gap are centred as a block. Example, height 20, line height 8: top 1,
  // second line at 10.
  const int top = (height() - (2 * h + 1)) / 2;
  font.Draw(canvas, indent_, top, first, TextArgb());
  font.Draw(canvas, indent_, top + h + 1, second, TextArgb());
}

// ---------------------------------------------------------------------------------------------
// Radio list, group box, caption

namespace {
constexpr int kRadioRow = 14;
}

void TNiceRadioList::LoadFromNode(const TNiceNode& node) {
  TNiceActiveControl::LoadFromNode(node);
  cells_ = context_.resources->GetArea(Trim(node.Attr("CellBG")));
  icons_ = context_.resources->GetArea(Trim(node.Attr("Icons")));
}

void TNiceRadioList::Paint(TBitmap32& canvas) {
  auto* number = dynamic_cast<TBasicEntity*>(Entity());
  if (!cells_ || !icons_ || !number)
    return;
  const TNiceFont font = CanvasFont();
  // Only rows inside the control are drawn, however large the entity's maximum.
  const int64_t last = std::min<int64_t>(number->maximum, height() / kRadioRow);
  for (int row = 0; row <= last; ++row) {
    const int top = kRadioRow * row;
    DrawImage(cells_->Image(row == hoveredRow_ ? 1 : 0), canvas, TRect{0, top, width(), top + kRadioRow});
    // The selected row shows icon 2, a hovered one icon 1, others icon 0.
    const TAlphaImage& icon = icons_->Image(row == number->value ? 2 : row == hoveredRow_ ? 1 : 0);
    DrawImage(icon, canvas, TRect{1, top + 1, 1 + icon.Width(), top + 1 + icon.Height()});
    // Each row's caption is the language text of the link followed by "." and the row number.
    font.Draw(canvas, 15, top + 1, context_.Lang(Link() + "." + std::to_string(row)), TextArgb());
  }
}

// The row is found by integer division, y 30 giving row 2.
void TNiceRadioList::PointerMoved(QPoint at) { HoverPart(hoveredRow_, at.y() / kRadioRow); }

void TNiceRadioList::MouseLeft() { HoverPart(hoveredRow_, -1); }

void TNiceRadioList::mousePressEvent(QMouseEvent* e) {
  e->accept();
  // A press only acts on a row that pointer moves have marked as hovered.
  if (LeftButton(e) && hoveredRow_ >= 0)
    context_.entities->SetNumber(Link(), hoveredRow_);
}

void TNiceGroupBox::Paint(TBitmap32& canvas) {
  const TNiceFont font = CanvasFont();
  const std::string text = " " + context_.Lang(Link()) + " ";
  // The padded caption is drawn over a box of the control's colour, starting 20 pixels in.
  canvas.FillRect(TRect{20, 0, 20 + font.Width(text), font.Height(text)}, NiceArgb(Colour()));
  font.Draw(canvas, 20, 0, text, TextArgb());
}

void TNiceCaption::LoadFromNode(const TNiceNode& node) {
  TNiceControl::LoadFromNode(node);
  const std::string colours = node.Attr("BGColor");
  // BGColor reads "active" or "active,inactive"; a blank value leaves both colours unset.
  if (Trim(colours).empty())
    return;
  const size_t comma = colours.find(',');
  activeColour_ = context_.resources->ColorOf(Trim(std::string_view(colours).substr(0, comma)));
  // Without a comma there is no inactive colour, and Refresh then keeps whatever colour is set.
  if (comma != std::string::npos)
    inactiveColour_ = context_.resources->ColorOf(Trim(std::string_view(colours).substr(comma + 1)));
  SetColour(*activeColour_);
}

void TNiceCaption::AfterBuild() {
  TNiceControl::AfterBuild();
  Follow("System.Timer", [this] { Refresh(); });
}

void TNiceCaption::Refresh() {
  const bool active = window()->isActiveWindow();
  // Polled on every timer tick, but recoloured and repainted only when activity changes.
  if (active == active_)
    return;
  active_ = active;
  const std::optional<uint32_t>& colour = active ? activeColour_ : inactiveColour_;
  if (colour)
    SetColour(*colour);
  update();
}

void TNiceCaption::PaintBackground(TBitmap32& canvas) {
  if (!BackgroundPack()) {
    TNiceControl::PaintBackground(canvas);
    return;
  }
  // Image 0 is the active look, image 1 the inactive one.
  DrawImage(BackgroundPack()->Image(active_ ? 0 : 1), canvas, TRect{0, 0, canvas.Width(), canvas.Height()});
}

// ---------------------------------------------------------------------------------------------
// Menu bar

void TNiceMenuBar::LoadFromNode(const TNiceNode& node) {
  TNiceActiveControl::LoadFromNode(node);
  menu_ =
      static_cast<const TSkinResMenu*>(context_.resources->FindResource(TSkinResKind::Menu, Trim(node.Attr("Menu"))));
  // The bar is always on, here and in EntityChanged.
  SetOn(true);
}

std::vector<TNiceBarItem> TNiceMenuBar::Layout() const {
  if (!menu_)
    return {};
  const TNiceFont font = CanvasFont();
  std::vector<std::pair<bool, int>> widths;
  for (const TEntMenuItem& item : menu_->items)
    widths.emplace_back(!item.link.empty(), item.link.empty() ? 0 : font.Width(context_.Lang(item.link)));
  return LayoutNiceMenuBar(widths, height());
}

void TNiceMenuBar::Paint(TBitmap32& canvas) {
  const std::vector<TNiceBarItem> items = Layout();
  const TNiceFont font = CanvasFont();
  // A text holding both tall and descending letters gives one top shared by every item.
  const int textTop = (height() - font.Height("AyB")) / 2;
  for (size_t i = 0; i < items.size(); ++i) {
    if (!items[i].linked)
      continue;
    const bool hot = static_cast<int>(i) == hovered_;
    // A hovered item is filled dark blue with white text; others use the control colour and black
    // text.
    const uint32_t fill = hot ? 0xFF0000CCu : NiceArgb(Colour());
    FillBox(canvas, items[i].box, fill, fill);
    font.Draw(canvas, items[i].textX, textTop, context_.Lang(menu_->items[i].link), hot ? kWhite : kBlack);
  }
}

void TNiceMenuBar::PointerMoved(QPoint at) { HoverPart(hovered_, NiceMenuBarItemAt(Layout(), at.x())); }

void TNiceMenuBar::HoverChanged() {
  hovered_ = -1;
  update();
}

void TNiceMenuBar::mousePressEvent(QMouseEvent* e) {
  e->accept();
  // A press beside the items starts a drag instead of opening a menu.
  if (LeftButton(e) && hovered_ < 0)
    StartDrag(e->globalPosition().toPoint());
}

void TNiceMenuBar::mouseReleaseEvent(QMouseEvent* e) {
  // Read before the base handler runs, so a release that ended a drag opens no menu.
  const bool dragged = Dragging();
  TNiceActiveControl::mouseReleaseEvent(e);
  const std::vector<TNiceBarItem> items = Layout();
  if (dragged || !LeftButton(e) || hovered_ < 0 || hovered_ >= static_cast<int>(items.size()) || !menu_)
    return;
  // The submenu opens below the bar at the previous item's end, x = 45 for the third item of the
  // layout example.
  const int left = hovered_ == 0 ? 0 : items[hovered_ - 1].end;
  MakeNiceMenu(context_, menu_->items[hovered_].items, menu_->backgroundColour, this)
      ->popup(mapToGlobal(QPoint(left, height())));
}

// ---------------------------------------------------------------------------------------------
// Resizer

void TNiceResizer::LoadFromNode(const TNiceNode& node) {
  TNiceControl::LoadFromNode(node);
  if (Trim(node.Attr("Cursor")).empty())
    setCursor(Vertical() ? Qt::SplitVCursor : Qt::SplitHCursor);
}

// The window's panel always fills its window, so a resizer there sizes the window itself.
QWidget* TNiceResizer::Target() const {
  QWidget* parent = parentWidget();
  return parent && parent->parentWidget() && parent->parentWidget()->isWindow() && !parent->isWindow()
             ? parent->parentWidget()
             : parent;
}

void TNiceResizer::mousePressEvent(QMouseEvent* e) {
  e->accept();
  QWidget* target = Target();
  if (!target || !LeftButton(e))
    return;
  // Pointer and target length are kept from the press; moves size relative to them.
  start_ = e->globalPosition().toPoint();
  startLength_ = Vertical() ? target->height() : target->width();
}

void TNiceResizer::mouseMoveEvent(QMouseEvent* e) {
  QWidget* target = Target();
  if (!target || !(e->buttons() & Qt::LeftButton))
    return;
  const QPoint at = e->globalPosition().toPoint();
  if (Vertical()) {
    // Docked to the top, moving up grows the target. Example: start length 300, pointer 20 pixels
    // higher gives 320.
    const int moved = Align() == TNiceAlign::Top ? start_.y() - at.y() : at.y() - start_.y();
    // The target never gets smaller than the resizer itself.
    target->resize(target->width(), std::max(startLength_ + moved, height()));
  } else {
    const int moved = Align() == TNiceAlign::Left ? start_.x() - at.x() : at.x() - start_.x();
    target->resize(std::max(startLength_ + moved, width()), target->height());
  }
}

// ---------------------------------------------------------------------------------------------
// Text and link

void TNiceText::LoadFromNode(const TNiceNode& node) {
  text_ = node.Attr("Text");
  const std::string justify = std::string(Trim(node.Attr("Justify")));
  // Any Justify other than Center or Right gives Left.
  justify_ = SameText(justify, "Center")  ? TNiceJustify::Center
             : SameText(justify, "Right") ? TNiceJustify::Right
                                          : TNiceJustify::Left;
  TNiceControl::LoadFromNode(node);
  Follow("Application.Languages", [this] { LanguageChanged(); });
}

void TNiceText::EntityChanged(TEntityHolder& holder) {
  TNiceControl::EntityChanged(holder);
  if (auto* text = dynamic_cast<TStringEntity*>(holder.Entity()))
    text_ = text->text;
}

void TNiceText::ModelChanged() {
  TNiceControl::ModelChanged();
  if (auto* text = dynamic_cast<TStringModel*>(context_.models->GetModel(Link())))
    text_ = text->Get();
}

void TNiceText::Paint(TBitmap32& canvas) {
  const TNiceFont font = CanvasFont();
  const TTextMeasure measure = MeasureWith(font);
  int y = 0;
  for (const std::string& raw : SplitNiceLines(text_)) {
    // Lines below the control's bottom are not drawn.
    if (y >= height())
      break;
    const std::string line = FitWithEllipsis(raw, width(), measure);
    const int w = font.Width(line);
    const int x = justify_ == TNiceJustify::Center  ? (width() - w) / 2
                  : justify_ == TNiceJustify::Right ? width() - w
                                                    : 0;
    font.Draw(canvas, x, y, line, TextArgb());
    // "|" is added so an empty line still moves down a full line height.
    y += font.Height(line + "|");
  }
}

void TNiceLink::LoadFromNode(const TNiceNode& node) {
  TNiceActiveControl::LoadFromNode(node);
  setCursor(Qt::PointingHandCursor);
  url_ = node.Attr("URL");
  if (url_.empty() && !Link().empty())
    url_ = context_.entities->GetText(Link());
}

void TNiceLink::Paint(TBitmap32& canvas) {
  const TNiceFont font = CanvasFont();
  const std::string line = FitWithEllipsis(url_, width(), MeasureWith(font));
  // Red while pressed, blue while hovered, black otherwise.
  const uint32_t colour = pressed_ ? 0xFFFF0000u : Hovered() ? 0xFF0000FFu : kBlack;
  font.Draw(canvas, (width() - font.Width(line)) / 2, 0, line, colour, Hovered());
}

void TNiceLink::mousePressEvent(QMouseEvent* e) {
  e->accept();
  if (!LeftButton(e))
    return;
  pressed_ = true;
  update();
}

void TNiceLink::mouseReleaseEvent(QMouseEvent* e) {
  e->accept();
  if (!LeftButton(e) || !pressed_)
    return;
  pressed_ = false;
  update();
  // Unlike the button, the release runs the link wherever the pointer is.
  context_.entities->Execute("System.Execute(" + url_ + ")");
}

// ---------------------------------------------------------------------------------------------
// Edit box

void TNiceEdit::LoadFromNode(const TNiceNode& node) {
  initial_ = node.Attr("text");
  TNiceControl::LoadFromNode(node);
}

void TNiceEdit::AfterBuild() {
  TNiceControl::AfterBuild();
  box_ = new QLineEdit(this);
  box_->setFrame(false);
  box_->setGeometry(rect());
  box_->setText(OutsideText(initial_));
  box_->setStyleSheet(QString("QLineEdit { background-color: #%1; border: none; }")
                          .arg(NiceArgb(Colour()) & 0xFFFFFF, 6, 16, QChar('0')));
  QObject::connect(box_, &QLineEdit::textChanged, this, [this](const QString& t) {
    if (Link().empty())
      return;
    // writing_ stops EntityChanged from pushing the same text back into the box while the entity
    // is set.
    writing_ = true;
    context_.entities->SetText(Link(), t.toStdString());
    writing_ = false;
  });
  // Shows the entity's current text at once, in place of the initial text.
  if (TEntity* e = Entity())
    EntityChanged(*e->Holder());
  box_->show();
}

void TNiceEdit::EntityChanged(TEntityHolder& holder) {
  TNiceControl::EntityChanged(holder);
  auto* text = dynamic_cast<TStringEntity*>(holder.Entity());
  if (box_ && text && !writing_) {
    const QString shown = OutsideText(text->text);
    // setText emits textChanged and moves the cursor, so it is skipped when the text already
    // matches.
    if (box_->text() != shown)
      box_->setText(shown);
  }
}

void TNiceEdit::resizeEvent(QResizeEvent* e) {
  TNiceControl::resizeEvent(e);
  if (box_)
    box_->setGeometry(rect());
}

// ---------------------------------------------------------------------------------------------
// Animation and diagram

void TNiceAnimation::LoadFromNode(const TNiceNode& node) {
  TNiceControl::LoadFromNode(node);
  setObjectName(QString::fromStdString("ani" + node.Attr("Name")));
  frames_ = context_.resources->GetArea(Trim(node.Attr("Sequence")));
  Follow("System.Timer", [this] { update(); });
}

int TNiceAnimation::Frame() const {
  if (!frames_ || frames_->Count() == 0)
    return -1;
  const int64_t tick = context_.entities->GetNumber("System.Timer");
  const int64_t count = frames_->Count();
  // Kept non-negative for a negative tick: tick -1 with 4 frames gives frame 3.
  return static_cast<int>(((tick % count) + count) % count);
}

void TNiceAnimation::Paint(TBitmap32& canvas) {
  const int frame = Frame();
  if (frame >= 0)
    DrawImage(frames_->Image(frame), canvas, TRect{0, 0, canvas.Width(), canvas.Height()});
}

void TNiceDiagram::LoadFromNode(const TNiceNode& node) {
  TNiceControl::LoadFromNode(node);
  Follow("System.Time", [this] {
    // Newest at the front, oldest dropped, so the history stays kHistory long.
    history_.push_front(Link().empty() ? 0 : context_.entities->GetNumber(Link()));
    history_.pop_back();
    update();
  });
}

// Values are percentages of the height; what lies outside 0 … 100 is held to it.
void TNiceDiagram::Paint(TBitmap32& canvas) {
  const int w = canvas.Width(), h = canvas.Height();
  for (int i = 0; i < w; ++i) {
    // Column i shows sample w - 1 - i, so the newest is at the right; columns beyond the history
    // stay empty.
    const size_t index = static_cast<size_t>(w - 1 - i);
    if (index >= history_.size())
      continue;
    const int64_t value = std::clamp<int64_t>(history_[index], 0, 100);
    // Example, h 101: value 50 gives top 50, value 0 a 1-pixel column at the bottom, value 100 the
    // full height.
    const int top = static_cast<int>(h - (h - 1) * value / 100 - 1);
    canvas.FillRect(TRect{i, std::max(top, 0), i + 1, h}, 0xFFFFFF00u);
  }
}

} // namespace zv
