#pragma once

// The model-bound skins' buttons, texts and small controls: button, check box, radio list, group
// box, caption, menu bar, resizer, text, link, edit box, animation and diagram.
#include "skin/nice_control.h"
#include "skin/nice_control_logic.h"

#include <deque>

class QLineEdit;

namespace zv {

// Pictures 4 x state + (hovered + pressed), or 4 x state + 3 when off; a number entity gives the
// state. Releasing over the button executes its link.
class TNiceButton : public TNiceActiveControl {
public:
  using TNiceActiveControl::TNiceActiveControl;
  int State() const { return state_; }
  bool Pressed() const { return pressed_; }
  void EntityChanged(TEntityHolder& holder) override;

protected:
  void PaintBackground(TBitmap32& canvas) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void MouseLeft() override;

private:
  int state_ = 0;
  bool pressed_ = false;
};

// A button with its text beside the picture, in two lines when one does not fit.
class TNiceCheckBox : public TNiceButton {
public:
  using TNiceButton::TNiceButton;
  void LoadFromNode(const TNiceNode& node) override;
  // The text as drawn: one or two lines.
  std::pair<std::string, std::string> Lines() const;

protected:
  void Paint(TBitmap32& canvas) override;

private:
  int indent_ = 4;
  std::string text_;
};

// Rows 14 pixels high, one for each number of a number entity; pressing a row sets the number.
class TNiceRadioList : public TNiceActiveControl {
public:
  using TNiceActiveControl::TNiceActiveControl;
  void LoadFromNode(const TNiceNode& node) override;
  int HoveredRow() const { return hoveredRow_; }

protected:
  void Paint(TBitmap32& canvas) override;
  void mousePressEvent(QMouseEvent* e) override;
  void PointerMoved(QPoint at) override;
  void MouseLeft() override;

private:
  const TNamedImagePack* cells_ = nullptr;
  const TNamedImagePack* icons_ = nullptr;
  int hoveredRow_ = -1;
};

class TNiceGroupBox : public TNiceControl {
public:
  using TNiceControl::TNiceControl;

protected:
  void Paint(TBitmap32& canvas) override;
};

// A window's title bar: the active look while its window is the active one, checked on every
// tick of the timer.
class TNiceCaption : public TNiceControl {
public:
  using TNiceControl::TNiceControl;
  void LoadFromNode(const TNiceNode& node) override;
  void AfterBuild() override;
  bool ActiveLook() const { return active_; }

protected:
  void PaintBackground(TBitmap32& canvas) override;

private:
  void Refresh();
  std::optional<uint32_t> activeColour_, inactiveColour_;
  bool active_ = true;
};

// Items of a skin menu side by side; releasing over one opens its submenu below it.
class TNiceMenuBar : public TNiceActiveControl {
public:
  using TNiceActiveControl::TNiceActiveControl;
  void LoadFromNode(const TNiceNode& node) override;
  void EntityChanged(TEntityHolder&) override { SetOn(true); }
  int HoveredItem() const { return hovered_; }
  std::vector<TNiceBarItem> Layout() const;

protected:
  void Paint(TBitmap32& canvas) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void PointerMoved(QPoint at) override;
  void HoverChanged() override;

private:
  const TSkinResMenu* menu_ = nullptr;
  int hovered_ = -1;
};

// Drags its parent's edge: vertical when docked to the top or the bottom.
class TNiceResizer : public TNiceControl {
public:
  using TNiceControl::TNiceControl;
  void LoadFromNode(const TNiceNode& node) override;

protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;

private:
  bool Vertical() const { return Align() == TNiceAlign::Top || Align() == TNiceAlign::Bottom; }
  QWidget* Target() const;
  QPoint start_;
  int startLength_ = 0;
};

enum class TNiceJustify { Left, Center, Right };

// Lines of text from the attribute, a text entity or a text model, cut with "..." to the width.
class TNiceText : public TNiceControl {
public:
  using TNiceControl::TNiceControl;
  void LoadFromNode(const TNiceNode& node) override;
  void EntityChanged(TEntityHolder& holder) override;
  void ModelChanged() override;
  const std::string& Text() const { return text_; }

protected:
  void Paint(TBitmap32& canvas) override;

private:
  std::string text_;
  TNiceJustify justify_ = TNiceJustify::Left;
};

// An address shown as a link; clicking asks the host to open it.
class TNiceLink : public TNiceActiveControl {
public:
  using TNiceActiveControl::TNiceActiveControl;
  void LoadFromNode(const TNiceNode& node) override;
  const std::string& Url() const { return url_; }

protected:
  void Paint(TBitmap32& canvas) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

private:
  std::string url_;
  bool pressed_ = false;
};

// A flat edit box whose text is the text entity of its link, both ways.
class TNiceEdit : public TNiceControl {
public:
  using TNiceControl::TNiceControl;
  void LoadFromNode(const TNiceNode& node) override;
  void AfterBuild() override;
  void EntityChanged(TEntityHolder& holder) override;
  QLineEdit* Box() const { return box_; }

protected:
  void resizeEvent(QResizeEvent* e) override;

private:
  QLineEdit* box_ = nullptr;
  std::string initial_;
  bool writing_ = false;
};

// The frames of a sequence, one for each tick of the timer.
class TNiceAnimation : public TNiceControl {
public:
  using TNiceControl::TNiceControl;
  void LoadFromNode(const TNiceNode& node) override;
  int Frame() const;

protected:
  void Paint(TBitmap32& canvas) override;

private:
  const TNamedImagePack* frames_ = nullptr;
};

// The last values of a number entity as yellow columns, newest at the right, one sample a second.
class TNiceDiagram : public TNiceControl {
public:
  static constexpr size_t kHistory = 400;
  using TNiceControl::TNiceControl;
  void LoadFromNode(const TNiceNode& node) override;
  const std::deque<int64_t>& History() const { return history_; }

protected:
  void Paint(TBitmap32& canvas) override;

private:
  std::deque<int64_t> history_ = std::deque<int64_t>(kHistory, 0);
};

} // namespace zv
