#pragma once

// The controls of the model-bound skins: panels without bevel that find what they show and what
// they do by a name (`Link`), which names a model of the program's registry and an entity of the
// skin's own registry at once. This file holds what every control shares: the common attributes,
// placement and anchoring, painting through the skin's image model, dragging the window, hover,
// texts in platform or pattern fonts, and the skin's popup menus.
#include "commands/entity_manager.h"
#include "commands/model_manager.h"
#include "skin/language_manager.h"
#include "skin/nice_skin.h"
#include "skin/skin_res_manager.h"

#include <QFont>
#include <QPoint>
#include <QRegion>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class QMenu;

namespace zv {

// What every control of a shown skin works with; owned by the framework.
struct TNiceContext {
  const TSkinResManager* resources = nullptr;
  TEntityManager* entities = nullptr;
  TKeyboardManager* keyboard = nullptr;
  TBasicModelManager* models = nullptr;
  TLanguageManager* language = nullptr;

  std::string Lang(std::string_view key) const;
  // The entity, then the model of that name: a command model runs; with `toggle` (menus), an
  // integer model flips as well.
  void ExecuteLink(const std::string& link, bool toggle) const;
};

// A font of the skin as a control draws with it: a pattern font of the skin, or a platform font.
class TNiceFont {
public:
  TNiceFont() = default;
  TNiceFont(QFont font, const TSkinResFont* pattern) : font_(std::move(font)), pattern_(pattern) {}
  int Width(std::string_view text) const;
  int Height(std::string_view text) const;
  // The text with its top-left corner at (x, y), in `argb` for platform fonts.
  void Draw(TBitmap32& canvas, int x, int y, std::string_view text, uint32_t argb, bool underline = false) const;
  bool IsPattern() const { return pattern_ && pattern_->glyphs; }

private:
  QFont font_;
  const TSkinResFont* pattern_ = nullptr;
};

// Lines, rectangles and fills drawn on a canvas with Qt's painter, for what the image model lacks.
void PaintOnCanvas(TBitmap32& canvas, const std::function<void(class QPainter&)>& paint);

class TNiceControl : public QWidget {
public:
  TNiceControl(QWidget* parent, TNiceContext& context, const TNiceControlType& type);
  ~TNiceControl() override;

  // The common attributes; the kinds read their own ones around them.
  virtual void LoadFromNode(const TNiceNode& node);
  // Once the whole window is built: the inner controls first.
  virtual void AfterBuild();
  // The entity behind the link was set, replaced or changed.
  virtual void EntityChanged(TEntityHolder& holder);
  // The model behind the link was registered, replaced, removed or changed.
  virtual void ModelChanged();
  virtual void LanguageChanged() { update(); }
  // A control was just made inside this one (before the controls inside it are made).
  virtual void ControlAdded(TNiceControl&) {}

  const std::string& Id() const { return id_; }
  const std::string& Link() const { return link_; }
  bool IsOn() const { return enabled_; }
  TNiceAlign Align() const { return placement_.align; }
  uint32_t Colour() const { return colour_; } // 0x00BBGGRR
  const TNiceControlType& Type() const { return type_; }
  const TNamedImagePack* BackgroundPack() const { return bgPack_; }
  // The controls directly inside, in building order.
  std::vector<TNiceControl*> Controls() const;

protected:
  void paintEvent(class QPaintEvent*) override;
  void resizeEvent(class QResizeEvent*) override;
  void mousePressEvent(class QMouseEvent*) override;
  void mouseMoveEvent(class QMouseEvent*) override;
  void mouseReleaseEvent(class QMouseEvent*) override;
  void contextMenuEvent(class QContextMenuEvent*) override;

  // The background image over the whole control, on the control's colour unless it is shaped.
  virtual void PaintBackground(TBitmap32& canvas);
  // The kind's own drawing, over the background.
  virtual void Paint(TBitmap32&) {}
  void SetOn(bool on);
  void SetColour(uint32_t colour) {
    colour_ = colour;
    update();
  }
  void ExecuteLink() const { context_.ExecuteLink(link_, false); }
  // Moves the window with the pointer from here on, snapping it to the work area's edges.
  void StartDrag(QPoint globalPos);
  bool Dragging() const { return dragging_; }
  // Subscribes to the entity of a fixed name (languages, timers); undone when the control goes.
  void Follow(const char* name, std::function<void()> fn);
  // Lays out the docked controls inside and keeps the anchored ones at their edges.
  void ArrangeControls();
  TNiceFont CanvasFont() const { return TNiceFont(font(), patternFont_); }
  uint32_t TextArgb() const; // FGColor
  TEntity* Entity() const { return holder_ ? holder_->Entity() : nullptr; }

  TNiceContext& context_;
  bool drawsFrame_ = true; // false where a platform child draws everything

private:
  void FollowLink();
  void ApplyShape();

  const TNiceControlType& type_;
  std::string id_, link_;
  TEntityHolder* holder_ = nullptr;
  bool modelFollowed_ = false;
  const TNamedImagePack* bgPack_ = nullptr;
  const TSkinResMenu* popup_ = nullptr;
  const TSkinResFont* patternFont_ = nullptr;
  uint32_t colour_ = 0xF0F0F0;
  uint32_t textColour_ = 0;
  bool enabled_ = true;
  TNicePlacement placement_;
  QSize placedIn_; // the size of the control around it when this one was last placed
  std::vector<const char*> followed_;
  bool dragging_ = false;
  QPoint dragStart_, formStart_;
};

// A control that tracks the pointer over it.
class TNiceActiveControl : public TNiceControl {
public:
  TNiceActiveControl(QWidget* parent, TNiceContext& context, const TNiceControlType& type);
  bool Hovered() const { return hovered_; }

protected:
  void enterEvent(class QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void mouseMoveEvent(class QMouseEvent*) override;
  virtual void MouseLeft() {}
  virtual void HoverChanged() { update(); }
  virtual void PointerMoved(QPoint) {}
  // The part under the pointer (a row, an item, a tab; -1 for none), repainted when it changes.
  void HoverPart(int& field, int part) {
    if (field == part)
      return;
    field = part;
    update();
  }

private:
  void SetHovered(bool on);
  bool hovered_ = false;
};

// A skin's menu as a popup: captions and key texts looked up again first; choosing an item runs
// its link through `context`, which must outlive the menu. The menu deletes itself when closed.
QMenu* MakeNiceMenu(const TNiceContext& context, const std::vector<TEntMenuItem>& items, std::string_view background,
                    QWidget* parent);

// The pixels of a control that its shaped background keeps; empty when it keeps them all.
QRegion NiceShapeOf(const TNiceControl& control);

// The ARGB of a 0x00BBGGRR colour.
uint32_t NiceArgb(uint32_t colour);

} // namespace zv
