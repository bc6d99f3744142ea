/*
 * Implements the controls that pick a value from an entity. Sliders read and write a number
 * entity's minimum, maximum and value; tabs, pages and the list box share a string-list entity
 * whose items name the choices and whose index is the chosen one. Each control reads its skin
 * attributes in LoadFromNode, mirrors its entity in EntityChanged and paints into a canvas. User
 * input writes the entity, then either runs its action or asks the entity manager to notify its
 * owner. Pages registers its list under its link, and its owner callback shows the chosen page and
 * tells the list's other views.
 */
#include "skin/nice_lists.h"

#include "core/text_util.h"
#include "skin/plain_text.h"

#include <QListWidget>
#include <QMouseEvent>

namespace zv {

namespace {

constexpr uint32_t kBlackArgb = 0xFF000000u;
constexpr int kMaxScaleMarks = 1000;

// Takes the part before the first comma, trimmed and read strictly: "4, 8" gives 4, while "abc"
// gives none, which callers turn into 0.
std::optional<int32_t> FirstNumber(std::string_view text) {
  return StrToIntStrict(Trim(text.substr(0, text.find(','))));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Slider

void TNiceSlider::LoadFromNode(const TNiceNode& node) {
  TNiceActiveControl::LoadFromNode(node);
  // Only an Axis of "Y" makes the slider vertical; anything else, including a missing attribute,
  // gives a horizontal slider.
  shape_.vertical = SameText(Trim(node.Attr("Axis")), "Y");
  bar_ = context_.resources->GetArea(Trim(node.Attr("Bar")));
  // The thumb size defaults to the bar's first image, so BSize only needs to be given when it
  // differs.
  if (bar_)
    shape_.thumb = TPoint{bar_->Image(0).Width(), bar_->Image(0).Height()};
  ReadSliderPair(node.Attr("BSize"), shape_.thumb);
  // The hot spot defaults to the thumb's centre, e.g. a 16x10 thumb gets (8,5); it is set after
  // BSize is read, so it follows an overridden size.
  shape_.hot = TPoint{shape_.thumb.x / 2, shape_.thumb.y / 2};
  ReadSliderPair(node.Attr("BCenter"), shape_.hot);
  ReadSliderPair(node.Attr("Margin"), shape_.margin);
}

void TNiceSlider::EntityChanged(TEntityHolder& holder) {
  TNiceActiveControl::EntityChanged(holder);
  // Range and value are copied only from a number entity; with any other entity the old numbers
  // stay and only a repaint happens.
  if (auto* number = dynamic_cast<TBasicEntity*>(holder.Entity())) {
    minimum_ = number->minimum;
    maximum_ = number->maximum;
    value_ = number->value;
  }
  update();
}

TNiceTrack TNiceSlider::Track() const { return SliderTrack(shape_, TPoint{width(), height()}); }

std::optional<QPoint> TNiceSlider::ThumbAt() const {
  // There is no thumb while the control is off or the skin gave no bar image, and none when
  // SliderPosition cannot place the value.
  if (!IsOn() || !bar_)
    return std::nullopt;
  const TNiceTrack track = Track();
  const std::optional<int> p = SliderPosition(value_, minimum_, maximum_, track);
  if (!p)
    return std::nullopt;
  // A vertical slider grows upward, so the position is measured from the bottom edge: height 200,
  // position 50, track start 10 and hot y 5 give y 135.
  if (shape_.vertical)
    return QPoint(0, height() - *p - track.start - shape_.hot.y);
  // Horizontally the hot spot lands on the value's point and the thumb is centred vertically:
  // position 100, start 10 and hot x 8 give x 102.
  return QPoint(*p + track.start - shape_.hot.x, (height() - shape_.thumb.y) / 2);
}

void TNiceSlider::PaintThumb(TBitmap32& canvas) {
  const std::optional<QPoint> at = ThumbAt();
  if (!at)
    return;
  // The second image is the hovered look and is used only when the bar has one.
  const TAlphaImage& thumb = bar_->Image(bar_->Count() > 1 && Hovered() ? 1 : 0);
  DrawImage(thumb, canvas, TRect{at->x(), at->y(), at->x() + shape_.thumb.x, at->y() + shape_.thumb.y});
}

void TNiceSlider::Paint(TBitmap32& canvas) { PaintThumb(canvas); }

void TNiceSlider::SetAt(QPoint at) {
  const TNiceTrack track = Track();
  // Inverts ThumbAt's mapping: the offset runs along the track from its start, upward for a
  // vertical slider.
  const int offset = shape_.vertical ? height() - track.start - at.y() : at.x() - track.start;
  const std::optional<int64_t> v = SliderValueAt(offset, minimum_, maximum_, track);
  // A point that SliderValueAt cannot map leaves both the value and the entity untouched.
  if (!v)
    return;
  value_ = *v;
  update();
  auto* number = dynamic_cast<TBasicEntity*>(Entity());
  if (!number)
    return;
  number->value = value_; // the holder's other followers are not told
  // The entity's action, when one is set, runs with its holder after the new value is written.
  if (number->executeAction)
    number->executeAction(*number->Holder());
}

void TNiceSlider::mousePressEvent(QMouseEvent* e) {
  // Accepting the press keeps it from propagating to the parent widget.
  e->accept();
  if (e->button() == Qt::LeftButton)
    SetAt(e->position().toPoint());
}

void TNiceSlider::mouseMoveEvent(QMouseEvent* e) {
  // The base class runs first for its own pointer handling; while the left button is held, each
  // move sets the value again, so the thumb follows the pointer.
  TNiceActiveControl::mouseMoveEvent(e);
  if (e->buttons() & Qt::LeftButton)
    SetAt(e->position().toPoint());
}

// ---------------------------------------------------------------------------------------------
// Time slider

void TNiceTimeSlider::LoadFromNode(const TNiceNode& node) {
  TNiceSlider::LoadFromNode(node);
  // A time slider is always horizontal, whatever Axis says.
  shape_.vertical = false;
  // A blank FillColor is ignored, so the default fill stays.
  if (std::string fill = node.Attr("FillColor"); !Trim(fill).empty())
    fill_ = context_.resources->ColorOf(Trim(fill));
}

int TNiceTimeSlider::LabelWidth(int64_t time) const { return CanvasFont().Width(TimeSliderLabel(time, maximum_)); }

TNiceTrack TNiceTimeSlider::Track() const {
  // Half the width of time zero's label plus three pixels is kept at the start, and one pixel more
  // at the end: a 40-pixel label gives start 23 and end at width minus 24.
  const int start = LabelWidth(0) / 2 + 3;
  return TNiceTrack{start, width() - start - 1};
}

std::vector<int64_t> TNiceTimeSlider::Marks() const {
  if (maximum_ <= 0)
    return {};
  const TNiceTrack track = Track();
  // The mark count is as many slots of the longest label plus 15 pixels as fit, less one: a
  // 400-pixel track with 45-pixel labels allows 400/60 - 1 = 5.
  const int n = track.Length() / (LabelWidth(maximum_) + 15) - 1;
  const int64_t step = TimeSliderStep(maximum_, n);
  std::vector<int64_t> marks;
  // The step > 0 test stops a zero step and the cap bounds the vector; marks run from 0 up to the
  // largest multiple of step not above maximum_.
  for (int64_t c = 0; step > 0 && c <= maximum_ / step && c < kMaxScaleMarks; ++c)
    marks.push_back(c * step);
  return marks;
}

std::vector<int> TNiceTimeSlider::ChapterXs() const {
  std::vector<int> xs;
  // Chapters come from the shared "Player.Chapters" entity, not from this slider's own entity;
  // each item is a start time written as an integer.
  auto* list = dynamic_cast<TStringListEntity*>(context_.entities->Holder("Player.Chapters").Entity());
  if (!list || maximum_ <= 0)
    return xs;
  const TNiceTrack track = Track();
  for (const std::string& item : list->items)
    if (const std::optional<int64_t> start = StrToInt64Strict(item); start && *start > 0 && *start < maximum_)
      xs.push_back(track.start + static_cast<int>(static_cast<__int128>(track.Length()) * *start / maximum_));
  return xs;
}

void TNiceTimeSlider::Paint(TBitmap32& canvas) {
  // When the control is off, PaintThumb draws nothing, so the control stays blank.
  if (!IsOn()) {
    PaintThumb(canvas);
    return;
  }
  const TNiceTrack track = Track();
  const int h = canvas.Height();
  if (const std::optional<int> p = SliderPosition(value_, minimum_, maximum_, track))
    canvas.FillRect(TRect{0, 0, *p + track.start, h}, NiceArgb(fill_));
  // Two one-pixel lines at rows 1 and h-2 frame the track.
  canvas.FillRect(TRect{track.start, 1, track.end, 2}, kBlackArgb);
  canvas.FillRect(TRect{track.start, h - 2, track.end, h - 1}, kBlackArgb);
  const std::vector<int64_t> marks = Marks();
  const TNiceFont font = CanvasFont();
  // This is only called for marks, which exist only when maximum_ > 0, so the division is defined.
  auto xOf = [&](int64_t t) {
    return track.start + static_cast<int>(static_cast<__int128>(track.Length()) * t / maximum_);
  };
  // Draws a small downward triangle at the top edge and an upward one at the bottom, with rows 5,
  // 3 and 1 pixels wide.
  auto mark = [&](int x) {
    canvas.FillRect(TRect{x - 2, 0, x + 3, 1}, kBlackArgb);
    canvas.FillRect(TRect{x - 1, 1, x + 2, 2}, kBlackArgb);
    canvas.FillRect(TRect{x, 2, x + 1, 3}, kBlackArgb);
    canvas.FillRect(TRect{x - 2, h - 1, x + 3, h}, kBlackArgb);
    canvas.FillRect(TRect{x - 1, h - 2, x + 2, h - 1}, kBlackArgb);
    canvas.FillRect(TRect{x, h - 3, x + 1, h - 2}, kBlackArgb);
  };
  // Marks start at 0, so the second mark equals the step; with a single mark the whole range is
  // the step.
  const int64_t step = marks.size() > 1 ? marks[1] : maximum_;
  for (int64_t t : marks) {
    const int x = xOf(t);
    mark(x);
    const std::string label = TimeSliderLabel(t, maximum_);
    font.Draw(canvas, x - font.Width(label) / 2, 3, label, TextArgb());
    for (int i = 1; i <= 4; ++i) {
      // Four minor ticks sit at fifths of a step and stop at the end: a step of 600000000 puts
      // them 120000000 apart.
      const int64_t tick = t + step * i / 5;
      if (tick >= maximum_)
        break;
      const int tx = xOf(tick);
      canvas.FillRect(TRect{tx, 0, tx + 1, 2}, kBlackArgb);
      canvas.FillRect(TRect{tx, h - 2, tx + 1, h}, kBlackArgb);
    }
  }
  // The end of the track always gets a mark, whether or not it falls on a step.
  if (maximum_ > 0)
    mark(track.end);
  for (int x : ChapterXs()) // a chapter's start: a short line up from the foot
    canvas.FillRect(TRect{x, h - 7, x + 1, h - 2}, kBlackArgb);
  PaintThumb(canvas);
}

// ---------------------------------------------------------------------------------------------
// Tabs

TNiceTabs::TNiceTabs(QWidget* parent, TNiceContext& context, const TNiceControlType& type)
    : TNiceActiveControl(parent, context, type), second_(type.kind == TNiceControlKind::Tabs2) {}

void TNiceTabs::LoadFromNode(const TNiceNode& node) {
  TNiceActiveControl::LoadFromNode(node);
  const TSkinResManager& res = *context_.resources;
  // TABS2 takes separate images for plain and chosen tabs and keeps captions untranslated; it
  // reads no margin, alignment or text shift and follows no language change.
  if (second_) {
    tabs_ = res.GetArea(Trim(node.Attr("TabN")));
    chosen_ = res.GetArea(Trim(node.Attr("TabS")));
  } else {
    tabs_ = res.GetArea(Trim(node.Attr("Tabs")));
    // Only the first number of Margins is used.
    margin_ = FirstNumber(node.Attr("Margins")).value_or(0);
    centred_ = SameText(Trim(node.Attr("TabsAlign")), "Center");
    TPoint move{0, -1};
    // TextMove shifts the chosen tab's caption and defaults to one pixel up.
    ReadSliderPair(node.Attr("TextMove"), move);
    textMove_ = QPoint(move.x, move.y);
    // Captions are translated for this kind, so the row reacts to a language change through
    // LanguageChanged.
    Follow("Application.Languages", [this] { LanguageChanged(); });
  }
  overStep_ = FirstNumber(node.Attr("OverStep")).value_or(0);
}

void TNiceTabs::EntityChanged(TEntityHolder& holder) {
  // Any entity is accepted; with one that is not a string list, list_ is null and the row shows no
  // tabs.
  list_ = dynamic_cast<TStringListEntity*>(holder.Entity());
  SetOn(true);
}

int TNiceTabs::Selected() const { return list_ ? list_->index : -1; }

// Callers must pass an i below the item count; TABS captions go through the language table, while
// TABS2 captions are shown as stored.
std::string TNiceTabs::Caption(size_t i) const { return second_ ? list_->items[i] : context_.Lang(list_->items[i]); }

std::vector<TNiceTabSpan> TNiceTabs::Spans() const {
  if (!tabs_ || !list_)
    return {};
  const TNiceFont font = CanvasFont();
  std::vector<int> widths;
  for (size_t i = 0; i < list_->items.size(); ++i)
    widths.push_back(tabs_->Image(0).Width() + font.Width(Caption(i)));
  return LayoutNiceTabs(widths, second_ ? 0 : margin_, overStep_, !second_ && centred_, width());
}

void TNiceTabs::DrawCaption(TBitmap32& canvas, const TAlphaImage& image, int left, QPoint move,
                            const std::string& text) {
  // Captions are centred on the image's split centre; an image of any other kind gets no caption.
  const auto* split = dynamic_cast<const TCenterSplitImage*>(&image);
  if (!split)
    return;
  CanvasFont().Draw(canvas, left + split->Centre().x + move.x(), split->Centre().y + move.y(), text, TextArgb());
}

void TNiceTabs::Paint(TBitmap32& canvas) {
  const std::vector<TNiceTabSpan> spans = Spans();
  if (spans.empty())
    return;
  const int h = canvas.Height();
  // Tabs are painted from last to first, so where they overlap an earlier tab covers the next one;
  // the chosen tab is painted again last, over all of them.
  for (size_t i = spans.size(); i-- > 0;) {
    // The hovered image is used only when the pack has a second image.
    const bool hot = static_cast<int>(i) == hovered_ && tabs_->Count() > 1;
    DrawImage(tabs_->Image(hot ? 1 : 0), canvas, TRect{spans[i].left, 0, spans[i].right, h});
    DrawCaption(canvas, tabs_->Image(0), spans[i].left, QPoint(), Caption(i));
  }
  const int s = Selected();
  if (s < 0 || s >= static_cast<int>(spans.size()))
    return;
  // For TABS the chosen look is the pack's third image; TABS2 uses its TabS image and falls back
  // to the plain tab when none was given.
  const TAlphaImage& chosen = second_ ? (chosen_ ? chosen_->Image(0) : tabs_->Image(0)) : tabs_->Image(2);
  DrawImage(chosen, canvas, TRect{spans[s].left, 0, spans[s].right, h});
  if (second_)
    DrawCaption(canvas, chosen, spans[s].left, QPoint(), Caption(s));
  else
    DrawCaption(canvas, tabs_->Image(0), spans[s].left, textMove_, Caption(s));
}

// The hovered tab is looked up from the pointer's x against the current spans.
void TNiceTabs::PointerMoved(QPoint at) { HoverPart(hovered_, NiceTabAt(Spans(), at.x())); }

// Leaving the control clears the hover.
void TNiceTabs::MouseLeft() { HoverPart(hovered_, -1); }

void TNiceTabs::mousePressEvent(QMouseEvent* e) {
  e->accept();
  if (e->button() != Qt::LeftButton)
    return;
  // A press off every tab or on the chosen tab starts a drag instead, matching this kind's drag
  // rule in the skin's control table.
  if (hovered_ < 0 || hovered_ == Selected() || !list_) {
    StartDrag(e->globalPosition().toPoint());
    return;
  }
  list_->index = hovered_;
  // The index is written first, then the owner is notified, so whoever registered the list, such
  // as pages, can react and pass the change on.
  context_.entities->NotifyOwner(*list_->Holder());
  update();
}

// ---------------------------------------------------------------------------------------------
// Pages and list box

TNicePages::~TNicePages() {
  // Only a list this control registered is taken off its link.
  if (registered_)
    context_.entities->SetEntity(Link(), nullptr);
}

void TNicePages::LoadFromNode(const TNiceNode& node) {
  TNiceControl::LoadFromNode(node);
  // Page is the index shown first; a blank or unreadable value gives 0.
  first_ = StrToIntDef(Trim(node.Attr("Page")), 0);
}

void TNicePages::AfterBuild() {
  TNiceControl::AfterBuild();
  auto entity = std::make_unique<TStringListEntity>();
  // The pages are the child controls in order, and their ids become the list items, so the index
  // matches the child order.
  for (TNiceControl* c : Controls()) {
    entity->items.push_back(c->Id());
    c->setGeometry(rect());
  }
  entity->index = first_;
  // A tab row or list chose a page: it shows, and the other views of the list follow.
  entity->ownerCallback = [this](TEntityHolder& holder) {
    // Runs when a view chooses an index: the page is shown first, then the holder's followers are
    // notified.
    if (auto* list = dynamic_cast<TStringListEntity*>(holder.Entity()))
      ShowPage(list->index);
    holder.Notify();
  };
  // The first page shows even without a link; in that case the list is not registered and is freed
  // on return.
  ShowPage(first_);
  if (!Link().empty()) {
    registered_ = true;
    context_.entities->SetEntity(Link(), std::move(entity));
  }
}

void TNicePages::ShowPage(int index) {
  const std::vector<TNiceControl*> pages = Controls();
  for (size_t i = 0; i < pages.size(); ++i)
    pages[i]->setVisible(static_cast<int>(i) == index);
}

int TNicePages::Shown() const {
  const std::vector<TNiceControl*> pages = Controls();
  // Returns the first page not explicitly hidden, or -1 when all are hidden.
  for (size_t i = 0; i < pages.size(); ++i)
    if (!pages[i]->isHidden())
      return static_cast<int>(i);
  return -1;
}

void TNicePages::resizeEvent(QResizeEvent* e) {
  TNiceControl::resizeEvent(e);
  // After a resize, every page is stretched to the whole area again.
  for (TNiceControl* c : Controls())
    c->setGeometry(rect());
}

void TNiceListBox::AfterBuild() {
  TNiceControl::AfterBuild();
  // The inner list exists only from here on, so Refill and resizeEvent do nothing before the build
  // ends.
  list_ = new QListWidget(this);
  list_->setFrameShape(QFrame::NoFrame);
  list_->setGeometry(rect());
  // The background is the control colour's low 24 bits as six hex digits, e.g. 0xFF2040A0 gives
  // #2040A0.
  list_->setStyleSheet(QString("QListWidget { background-color: #%1; color: #00FFFF; }")
                           .arg(NiceArgb(Colour()) & 0xFFFFFF, 6, 16, QChar('0')));
  QObject::connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
    auto* entity = dynamic_cast<TStringListEntity*>(Entity());
    // Row -1 (no current row) and the row the entity already holds are ignored, so nothing is sent
    // back needlessly.
    if (!entity || row < 0 || row == entity->index)
      return;
    entity->index = row;
    context_.entities->NotifyOwner(*entity->Holder());
  });
  Refill();
  list_->show();
}

void TNiceListBox::EntityChanged(TEntityHolder& holder) {
  TNiceControl::EntityChanged(holder);
  Refill();
}

// The items are made again only when they changed: a choice made in the list itself comes back
// here while the list is still telling of it.
void TNiceListBox::Refill() {
  if (!list_)
    return;
  // Signals stay blocked while the list is rebuilt and its row set, so these changes never reach
  // the currentRowChanged handler and are not written back to the entity.
  const QSignalBlocker quiet(list_);
  auto* entity = dynamic_cast<TStringListEntity*>(Entity());
  QStringList items;
  if (entity)
    for (const std::string& item : entity->items)
      items.push_back(OutsideText(item));
  // Items are compared one by one; only a difference in count or text rebuilds the list.
  bool same = list_->count() == items.size();
  for (int i = 0; same && i < items.size(); ++i)
    same = list_->item(i)->text() == items[i];
  if (!same) {
    list_->clear();
    list_->addItems(items);
  }
  // The current row follows the entity's index even when the items did not change.
  if (entity && list_->currentRow() != entity->index)
    list_->setCurrentRow(entity->index);
}

void TNiceListBox::resizeEvent(QResizeEvent* e) {
  TNiceControl::resizeEvent(e);
  // The inner list is resized with the control once it exists.
  if (list_)
    list_->setGeometry(rect());
}

} // namespace zv
