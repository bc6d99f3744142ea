#pragma once

// The model-bound skins' controls that choose a value: the slider and the time slider over a
// number entity, and the tab rows, pages and list box that share a string-list entity.
#include "skin/nice_control.h"
#include "skin/nice_control_logic.h"
#include "skin/nice_slider.h"

class QListWidget;

namespace zv {

class TNiceSlider : public TNiceActiveControl {
public:
  using TNiceActiveControl::TNiceActiveControl;
  void LoadFromNode(const TNiceNode& node) override;
  void EntityChanged(TEntityHolder& holder) override;
  int64_t Value() const { return value_; }
  virtual TNiceTrack Track() const;
  // Where the thumb's top-left corner stands; none when no thumb is drawn.
  std::optional<QPoint> ThumbAt() const;

protected:
  void Paint(TBitmap32& canvas) override;
  void PaintThumb(TBitmap32& canvas);
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;

  TNiceSliderShape shape_;
  const TNamedImagePack* bar_ = nullptr;
  int64_t minimum_ = 0, value_ = 500, maximum_ = 1000;

private:
  void SetAt(QPoint at);
};

// A horizontal slider of media times (100 ns units) with a filled part and a time scale.
class TNiceTimeSlider : public TNiceSlider {
public:
  using TNiceSlider::TNiceSlider;
  void LoadFromNode(const TNiceNode& node) override;
  TNiceTrack Track() const override;
  // The scale: the times of its marks with labels.
  std::vector<int64_t> Marks() const;
  // Where the film's chapters begin on the track (the program's "Player.Chapters" list of start
  // times), in pixels.
  std::vector<int> ChapterXs() const;

protected:
  void Paint(TBitmap32& canvas) override;

private:
  int LabelWidth(int64_t time) const;
  uint32_t fill_ = 0x0000FF; // 0x00BBGGRR
};

// A row of tabs over a string-list entity: its items are the tabs, its index the chosen one.
// The second kind (TABS2) has separate pictures for the chosen tab and untranslated captions.
class TNiceTabs : public TNiceActiveControl {
public:
  TNiceTabs(QWidget* parent, TNiceContext& context, const TNiceControlType& type);
  void LoadFromNode(const TNiceNode& node) override;
  void EntityChanged(TEntityHolder& holder) override;
  std::vector<TNiceTabSpan> Spans() const;
  int Selected() const;
  int HoveredTab() const { return hovered_; }

protected:
  void Paint(TBitmap32& canvas) override;
  void mousePressEvent(QMouseEvent* e) override;
  void PointerMoved(QPoint at) override;
  void MouseLeft() override;

private:
  std::string Caption(size_t i) const;
  void DrawCaption(TBitmap32& canvas, const TAlphaImage& image, int left, QPoint move, const std::string& text);
  bool second_;
  const TNamedImagePack* tabs_ = nullptr;   // plain, hovered, chosen (TABS2: plain, hovered)
  const TNamedImagePack* chosen_ = nullptr; // TABS2's chosen tab
  int margin_ = 0, overStep_ = 0;
  bool centred_ = false;
  QPoint textMove_{0, -1};
  TStringListEntity* list_ = nullptr;
  int hovered_ = -1;
};

// Pages: the controls inside, one shown at a time; registers the string-list entity of its link,
// whose items are the pages' ids and whose index is the page shown.
class TNicePages : public TNiceControl {
public:
  using TNiceControl::TNiceControl;
  ~TNicePages() override;
  void LoadFromNode(const TNiceNode& node) override;
  void AfterBuild() override;
  // Each page fills the page area from the start, so that what it holds is placed in it.
  void ControlAdded(TNiceControl& page) override { page.setGeometry(rect()); }
  int Shown() const;

protected:
  void resizeEvent(QResizeEvent* e) override;

private:
  void ShowPage(int index);
  int first_ = 0;
  bool registered_ = false;
};

// A flat list of a string-list entity's items; clicking one chooses it.
class TNiceListBox : public TNiceControl {
public:
  using TNiceControl::TNiceControl;
  void AfterBuild() override;
  void EntityChanged(TEntityHolder& holder) override;
  QListWidget* List() const { return list_; }

protected:
  void resizeEvent(QResizeEvent* e) override;

private:
  void Refill();
  QListWidget* list_ = nullptr;
};

} // namespace zv
