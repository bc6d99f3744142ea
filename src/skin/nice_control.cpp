/*
 * Implements what every skin control shares: context lookups and link execution, text drawing in
 * pattern or Qt fonts onto TBitmap32 canvases, the base control's loading, subscriptions,
 * painting, shaping and child layout, window dragging, hover tracking, and popup menus. A control
 * copies colours and font from the control it sits in, then LoadFromNode reads attributes, places
 * it, rearranges its parent and subscribes to its link. Each paint builds a fresh canvas, draws
 * PaintBackground then Paint into it, and blits it. A resize rearranges children and reshapes. The
 * destructor undoes the subscriptions by the tags that FollowLink and Follow used.
 */
#include "skin/nice_control.h"

#include "core/colour.h"
#include "core/session_log.h"
#include "core/text_util.h"
#include "skin/nice_window_logic.h"
#include "skin/opti_controls.h"
#include "skin/plain_text.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QRegion>
#include <QScreen>

namespace zv {

uint32_t NiceArgb(uint32_t colour) { return ColorToArgb(colour); }

std::string TNiceContext::Lang(std::string_view key) const {
  // Without a language table the "<key>" form is returned, but nothing is stored.
  return language ? language->Get(key) : "<" + std::string(key) + ">";
}

void TNiceContext::ExecuteLink(const std::string& link, bool toggle) const {
  if (link.empty())
    return;
  // The entity runs first, and the model of the same name can run as well.
  if (entities)
    entities->Execute(link);
  if (!models)
    return;
  // toggle hands the link to the model registry; without it, only a command model is run.
  if (toggle)
    models->Execute(link);
  else if (auto* command = dynamic_cast<TCommandModel*>(models->GetModel(link)))
    command->Execute();
}

// ---------------------------------------------------------------------------------------------
// Texts

void PaintOnCanvas(TBitmap32& canvas, const std::function<void(QPainter&)>& paint) {
  if (canvas.Empty())
    return;
  // The QImage wraps the canvas's own pixels without copying, 4 bytes per pixel, so painting lands
  // directly in the canvas.
  QImage view(reinterpret_cast<uchar*>(canvas.Row(0)), canvas.PixelWidth(), canvas.PixelHeight(),
              canvas.PixelWidth() * 4, QImage::Format_ARGB32_Premultiplied);
  // The device pixel ratio makes the coordinates that `paint` uses logical units rather than
  // canvas pixels.
  view.setDevicePixelRatio(canvas.Scale()); // the painter works in the canvas's units
  QPainter p(&view);
  paint(p);
}

int TNiceFont::Width(std::string_view text) const {
  if (IsPattern())
    return TSkinResManager::PatternTextWidth(*pattern_, text);
  return QFontMetrics(font_).horizontalAdvance(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

int TNiceFont::Height(std::string_view) const {
  return IsPattern() ? TSkinResManager::PatternTextHeight(*pattern_) : QFontMetrics(font_).height();
}

void TNiceFont::Draw(TBitmap32& canvas, int x, int y, std::string_view text, uint32_t argb, bool underline) const {
  if (text.empty())
    return;
  if (IsPattern()) {
    // Pattern fonts ignore `argb` and `underline`, and draw clipped to the area from (x, y) to the
    // canvas's edge.
    TSkinResManager::DrawPatternText(*pattern_, canvas, TRect{x, y, canvas.Width(), canvas.Height()}, text);
    return;
  }
  PaintOnCanvas(canvas, [&](QPainter& p) {
    QFont f = font_;
    f.setUnderline(underline);
    p.setFont(f);
    p.setPen(QColor::fromRgb(argb));
    // drawText places the baseline at the given y, so adding the ascent puts the text's top at y.
    p.drawText(x, y + QFontMetrics(f).ascent(), OutsideText(std::string(text)));
  });
}

// ---------------------------------------------------------------------------------------------
// Controls

namespace {

// Link subscriptions use tag 1 and each Follow uses 2 plus its index, so every subscription of one
// control has its own key.
constexpr int kLinkTag = 1;
constexpr int kFollowTag = 2;

// Builds the region from one-pixel-high runs of kept pixels, relative to the mask's bounds. For
// example, kept x 2..4 on row y gives the rectangle (2, y, 3, 1).
QRegion RegionOfMask(const TShapeMask& mask) {
  std::vector<QRect> rects;
  const TRect& b = mask.bounds;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width();) {
      if (!mask.Kept(x + b.left, y + b.top)) {
        ++x;
        continue;
      }
      int end = x;
      while (end < b.Width() && mask.Kept(end + b.left, y + b.top))
        ++end;
      rects.emplace_back(x, y, end - x, 1);
      x = end;
    }
  QRegion region;
  if (!rects.empty())
    region.setRects(rects.data(), static_cast<int>(rects.size()));
  return region;
}

Qt::CursorShape CursorOf(std::string_view name, bool& known) {
  // Only "HandPoint" and "Help" are known; any other name leaves the cursor as it is.
  known = true;
  if (SameText(name, "HandPoint"))
    return Qt::PointingHandCursor;
  if (SameText(name, "Help"))
    return Qt::WhatsThisCursor;
  known = false;
  return Qt::ArrowCursor;
}

bool ShowsToolTip(TNiceControlKind kind) {
  switch (kind) {
  case TNiceControlKind::CheckBox:
  case TNiceControlKind::Text:
  case TNiceControlKind::Tabs:
  case TNiceControlKind::Tabs2:
  case TNiceControlKind::Edit:
  case TNiceControlKind::ListBox: return false;
  default: return true;
  }
}

} // namespace

TNiceControl::TNiceControl(QWidget* parent, TNiceContext& context, const TNiceControlType& type)
    : QWidget(parent), context_(context), type_(type) {
  // A child without its own attributes matches the control it sits in; LoadFromNode can still
  // override these.
  if (auto* outer = dynamic_cast<TNiceControl*>(parent)) {
    colour_ = outer->colour_;
    textColour_ = outer->textColour_;
    patternFont_ = outer->patternFont_;
  }
}

TNiceControl::~TNiceControl() {
  // The tags must match those used in FollowLink and Follow, or the handlers would stay
  // subscribed.
  if (holder_)
    context_.entities->Unsubscribe(link_, THandlerKey::Tagged(this, kLinkTag));
  if (modelFollowed_)
    context_.models->Unsubscribe(link_, THandlerKey::Tagged(this, kLinkTag));
  for (size_t i = 0; i < followed_.size(); ++i)
    context_.entities->Unsubscribe(followed_[i], THandlerKey::Tagged(this, kFollowTag + static_cast<int>(i)));
}

std::vector<TNiceControl*> TNiceControl::Controls() const {
  std::vector<TNiceControl*> list;
  for (QObject* o : children())
    if (auto* c = dynamic_cast<TNiceControl*>(o))
      list.push_back(c);
  return list;
}

void TNiceControl::LoadFromNode(const TNiceNode& node) {
  const TSkinResManager& res = *context_.resources;
  id_ = node.Attr("id");
  setObjectName(QString::fromStdString(id_));
  if (std::string hint = node.Attr("Hint"); !hint.empty() && ShowsToolTip(type_.kind))
    setToolTip(PlainToolTip(hint));
  if (std::string colour = node.Attr("BGColor"); !Trim(colour).empty())
    colour_ = res.ColorOf(Trim(colour));
  std::optional<TPoint> bgSize;
  if (std::string bg = node.Attr("BG"); !Trim(bg).empty()) {
    // The size of the first image is passed to placement along with the Pos and Size attributes.
    bgPack_ = res.GetArea(Trim(bg));
    if (bgPack_)
      bgSize = TPoint{bgPack_->Image(0).Width(), bgPack_->Image(0).Height()};
  }
  if (std::string font = node.Attr("Font"); !font.empty()) {
    if (auto* f = static_cast<const TSkinResFont*>(res.FindResource(TSkinResKind::Font, Trim(font)))) {
      // A system font sets the widget font and clears the pattern font, so CanvasFont draws with
      // Qt. The point size is clamped to 1..200.
      if (f->system) {
        QFont qf(QString::fromStdString(f->family));
        qf.setPointSize(std::clamp(f->size, 1, 200));
        qf.setBold(f->bold);
        setFont(qf);
        patternFont_ = nullptr;
      } else {
        // A pattern font keeps the widget font as it was.
        patternFont_ = f;
      }
    }
  }
  if (std::string fg = node.Attr("FGColor"); !Trim(fg).empty())
    textColour_ = res.ColorOf(Trim(fg));
  if (std::string menu = node.Attr("Popup"); !menu.empty())
    popup_ = static_cast<const TSkinResMenu*>(res.FindResource(TSkinResKind::Menu, Trim(menu)));
  bool known = false;
  const Qt::CursorShape cursor = CursorOf(Trim(node.Attr("Cursor")), known);
  if (known)
    setCursor(cursor);
  if (SameText(Trim(node.Attr("Visible")), "No"))
    setVisible(false);

  // Placement is measured against the parent's current size, and placedIn_ records that size so
  // ArrangeControls can reanchor from it later.
  const QSize outer = parentWidget() ? parentWidget()->size() : QSize(0, 0);
  placement_ = PlaceNiceControl(node.Attr("Pos"), node.Attr("Size"), node.Attr("Align"),
                                TPoint{outer.width(), outer.height()}, bgSize);
  const TRect& r = placement_.rect;
  setGeometry(r.left, r.top, r.Width(), r.Height());
  placedIn_ = outer;
  // The parent lays itself out again, so a docked control takes its slot straight away.
  if (auto* outerControl = dynamic_cast<TNiceControl*>(parentWidget()))
    outerControl->ArrangeControls();
  link_ = node.Attr("Link");
  if (!link_.empty())
    FollowLink();
  // Runs after setGeometry, because the mask is cut to the control's size.
  ApplyShape();
}

void TNiceControl::FollowLink() {
  holder_ = &context_.entities->Holder(link_);
  context_.entities->Subscribe(link_, THandlerKey::Tagged(this, kLinkTag),
                               [this](TEntityHolder& h) { EntityChanged(h); });
  // Each handler is also called once now, so the on state is right before the first change
  // arrives. ModelChanged runs last and decides the starting value.
  EntityChanged(*holder_);
  // Set so that the destructor unsubscribes from the models as well.
  modelFollowed_ = true;
  context_.models->Subscribe(link_, THandlerKey::Tagged(this, kLinkTag), [this] { ModelChanged(); });
  ModelChanged();
}

void TNiceControl::Follow(const char* name, std::function<void()> fn) {
  // The tag is taken before the push, so the first Follow gets tag 2. The name pointer is kept
  // until destruction and must stay valid that long.
  const int tag = kFollowTag + static_cast<int>(followed_.size());
  followed_.push_back(name);
  context_.entities->Subscribe(name, THandlerKey::Tagged(this, tag), [fn = std::move(fn)](TEntityHolder&) { fn(); });
}

void TNiceControl::AfterBuild() {
  for (TNiceControl* c : Controls())
    c->AfterBuild();
}

// A control is on while an entity of its name is enabled or a model of its name exists, so that
// a link to either works.
void TNiceControl::EntityChanged(TEntityHolder& holder) {
  TEntity* e = holder.Entity();
  // When an entity exists, only its Enabled counts here; ModelChanged instead turns the control on
  // if either is present.
  SetOn(e ? e->Enabled() : context_.models->GetModel(link_) != nullptr);
}

void TNiceControl::ModelChanged() {
  TEntity* e = Entity();
  SetOn(context_.models->GetModel(link_) != nullptr || (e && e->Enabled()));
}

void TNiceControl::SetOn(bool on) {
  enabled_ = on;
  update();
}

uint32_t TNiceControl::TextArgb() const { return NiceArgb(textColour_); }

void TNiceControl::paintEvent(QPaintEvent*) {
  // With drawsFrame_ off, nothing is painted at all.
  if (width() <= 0 || height() <= 0 || !drawsFrame_)
    return;
  const bool shaped = bgPack_ && bgPack_->Image(0).IsShaped();
  // At the screen's density: texts drawn sharp, pictures scaled by whole pixels.
  TBitmap32 canvas =
      TBitmap32::Scaled(width(), height(), CanvasScale(devicePixelRatioF()), shaped ? 0u : NiceArgb(colour_));
  PaintBackground(canvas);
  Paint(canvas);
  QPainter p(this);
  // When the canvas scale differs from the screen's ratio, the image is smoothed as it is
  // stretched.
  if (canvas.Scale() != devicePixelRatioF())
    p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(0, 0, ImageView(canvas, QImage::Format_ARGB32_Premultiplied));
}

void TNiceControl::PaintBackground(TBitmap32& canvas) {
  if (bgPack_)
    DrawImage(bgPack_->Image(0), canvas, TRect{0, 0, canvas.Width(), canvas.Height()});
}

void TNiceControl::resizeEvent(QResizeEvent*) {
  ArrangeControls();
  ApplyShape();
}

void TNiceControl::ApplyShape() {
  // Only shaped backgrounds on non-window controls get a mask.
  if (!bgPack_ || !bgPack_->Image(0).IsShaped() || isWindow())
    return;
  const QRegion shape = NiceShapeOf(*this);
  // An empty region means every pixel is kept, or that no region could be made.
  if (shape.isEmpty())
    clearMask();
  else
    setMask(shape);
}

QRegion NiceShapeOf(const TNiceControl& control) {
  const TNamedImagePack* pack = control.BackgroundPack();
  if (!pack || !pack->Image(0).IsShaped())
    return {};
  auto mask = pack->Image(0).CreateRegion(TRect{0, 0, control.width(), control.height()});
  return mask ? RegionOfMask(*mask) : QRegion();
}

// Each control keeps its distance to the edges it is anchored to, measured from the size this one
// had when that control was last placed: resize events of hidden controls come late, or not at all
// between two sizes.
void TNiceControl::ArrangeControls() {
  const QSize after = size();
  QRect room(0, 0, after.width(), after.height());
  // Each docked child takes a strip from `room`. For example, in 200 × 100, a Top child 20 high
  // gets (0, 0, 200, 20) and room starts at y 20; a Bottom child 10 high gets y 99 + 1 − 10 = 90.
  // A Client child then gets 200 × 70.
  auto dock = [&](TNiceAlign align) {
    for (TNiceControl* c : Controls()) {
      if (c->Align() != align)
        continue;
      switch (align) {
      case TNiceAlign::Top:
        c->setGeometry(room.left(), room.top(), room.width(), c->height());
        room.setTop(room.top() + c->height());
        break;
      case TNiceAlign::Bottom:
        c->setGeometry(room.left(), room.bottom() + 1 - c->height(), room.width(), c->height());
        room.setBottom(room.bottom() - c->height());
        break;
      case TNiceAlign::Left:
        c->setGeometry(room.left(), room.top(), c->width(), room.height());
        room.setLeft(room.left() + c->width());
        break;
      case TNiceAlign::Right:
        c->setGeometry(room.right() + 1 - c->width(), room.top(), c->width(), room.height());
        room.setRight(room.right() - c->width());
        break;
      // normalized() turns a room that the docked children have overrun into a rectangle of
      // non-negative size.
      default: c->setGeometry(room.normalized()); break;
      }
    }
  };
  // Client comes last, so it gets whatever the docked children leave.
  for (TNiceAlign a : {TNiceAlign::Top, TNiceAlign::Bottom, TNiceAlign::Left, TNiceAlign::Right, TNiceAlign::Client})
    dock(a);
  for (TNiceControl* c : Controls()) {
    const QSize before = c->placedIn_;
    c->placedIn_ = after;
    // A child placed at this very size, or never placed (the invalid default QSize), keeps its
    // geometry.
    if (!before.isValid() || before == after)
      continue;
    switch (c->Align()) {
    case TNiceAlign::Top:
    case TNiceAlign::Bottom:
    case TNiceAlign::Left:
    case TNiceAlign::Right:
    case TNiceAlign::Client: continue;
    default: break;
    }
    const QRect g = c->geometry();
    const TRect r =
        ReanchorNiceControl(TRect{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()}, c->placement_.anchors,
                            TPoint{before.width(), before.height()}, TPoint{after.width(), after.height()});
    c->setGeometry(r.left, r.top, r.Width(), r.Height());
  }
}

void TNiceControl::StartDrag(QPoint globalPos) {
  dragging_ = true;
  dragStart_ = globalPos;
  // Later moves are offsets from the window's position at the press.
  formStart_ = window()->pos();
}

void TNiceControl::mousePressEvent(QMouseEvent* e) {
  // Only the Always drag kind starts a drag on a press; other kinds call StartDrag themselves.
  // Accepting the press keeps it from reaching the parent.
  if (type_.drag == TNiceDrag::Always)
    StartDrag(e->globalPosition().toPoint());
  e->accept();
}

void TNiceControl::mouseMoveEvent(QMouseEvent* e) {
  // A move without the left button is ignored, but dragging_ stays set until the release.
  if (!dragging_ || !(e->buttons() & Qt::LeftButton))
    return;
  QWidget* form = window();
  const QPoint to = formStart_ + (e->globalPosition().toPoint() - dragStart_);
  QScreen* screen = form->screen();
  if (!screen) {
    form->move(to);
    return;
  }
  const QRect work = screen->availableGeometry();
  const TRect snapped =
      SnapNiceFormMove(TRect{to.x(), to.y(), to.x() + form->width(), to.y() + form->height()},
                       TRect{work.left(), work.top(), work.right() + 1, work.bottom() + 1}, screen->geometry().width());
  form->move(snapped.left, snapped.top);
}

void TNiceControl::mouseReleaseEvent(QMouseEvent* e) {
  dragging_ = false;
  e->accept();
}

void TNiceControl::contextMenuEvent(QContextMenuEvent* e) {
  if (!popup_) {
    e->ignore(); // the control inside which it lies, or the window, offers its own
    return;
  }
  // The menu is set to delete itself when it closes.
  MakeNiceMenu(context_, popup_->items, popup_->backgroundColour, this)->popup(e->globalPos());
}

// ---------------------------------------------------------------------------------------------

TNiceActiveControl::TNiceActiveControl(QWidget* parent, TNiceContext& context, const TNiceControlType& type)
    : TNiceControl(parent, context, type) {
  // Mouse tracking delivers moves without a button held, which hover tracking needs.
  setMouseTracking(true);
}

void TNiceActiveControl::SetHovered(bool on) {
  // HoverChanged runs only on an actual change.
  if (hovered_ == on)
    return;
  hovered_ = on;
  HoverChanged();
}

void TNiceActiveControl::enterEvent(QEnterEvent*) { SetHovered(true); }

void TNiceActiveControl::leaveEvent(QEvent*) {
  SetHovered(false);
  MouseLeft();
}

void TNiceActiveControl::mouseMoveEvent(QMouseEvent* e) {
  SetHovered(true);
  PointerMoved(e->position().toPoint());
  // The base class still handles window dragging.
  TNiceControl::mouseMoveEvent(e);
}

// ---------------------------------------------------------------------------------------------
// Menus

namespace {

void FillNiceMenu(QMenu* menu, const TNiceContext& context, const std::vector<TEntMenuItem>& items, int depth) {
  for (const TEntMenuItem& item : items) {
    // An item with neither a link nor sub-items is a separator.
    if (item.link.empty() && item.items.empty()) {
      menu->addSeparator();
      continue;
    }
    // Linked items take their caption from the language table by the link; the others use their
    // own caption.
    const std::string caption = item.link.empty() ? item.caption : context.Lang(item.link);
    const std::string keys = context.keyboard ? context.keyboard->KeyTextFor("Main", item.link) : std::string();
    QString text = PlainMenuText(caption);
    // Text after a tab is shown by QMenu as the shortcut column.
    if (!keys.empty())
      text += '\t' + OutsideText(keys);
    QIcon icon;
    if (const TAlphaImage* image = context.resources->IconOf(item.link)) {
      TBitmap32 square(16, 16, 0);
      DrawImage(*image, square, TRect{0, 0, 16, 16});
      // The stride is 16 × 4 = 64 bytes. copy() detaches the image from `square`, which dies at
      // the end of this iteration.
      icon = QIcon(QPixmap::fromImage(QImage(reinterpret_cast<const uchar*>(square.Pixels().data()), 16, 16, 64,
                                             QImage::Format_ARGB32_Premultiplied)
                                          .copy()));
    }
    // Beyond kMaxNiceDepth, an item with sub-items becomes a plain action that runs its link.
    if (!item.items.empty() && depth < kMaxNiceDepth) {
      QMenu* sub = menu->addMenu(icon, text);
      FillNiceMenu(sub, context, item.items, depth + 1);
      continue;
    }
    QAction* action = menu->addAction(icon, text);
    const std::string link = item.link;
    const TNiceContext* ctx = &context;
    // The lambda copies the link and keeps a pointer to the context, so the context must outlive
    // the menu; menus run links with toggle on.
    QObject::connect(action, &QAction::triggered, menu, [ctx, link] { ctx->ExecuteLink(link, true); });
  }
}

} // namespace

QMenu* MakeNiceMenu(const TNiceContext& context, const std::vector<TEntMenuItem>& items, std::string_view background,
                    QWidget* parent) {
  auto* menu = new QMenu(parent);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  if (!Trim(background).empty()) {
    const uint32_t argb = NiceArgb(context.resources->ColorOf(Trim(background)));
    // Only the low 24 bits are used, as six zero-padded hex digits: ARGB 0xFF0080FF gives
    // "#0080ff".
    menu->setStyleSheet(QString("QMenu { background-color: #%1; }").arg(argb & 0xFFFFFF, 6, 16, QChar('0')));
  }
  FillNiceMenu(menu, context, items, 0);
  return menu;
}

} // namespace zv
