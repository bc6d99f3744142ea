#pragma once

// A model-bound skin as loaded from its ".ZIP" archive: the document of its interface.xml, its
// resource table, the kinds of control its elements build, and where its controls go.
#include "core/stream.h"
#include "core/system_helper.h"
#include "prefs/xml_tree.h"
#include "skin/skin_res_manager.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zv {

enum class TNiceControlKind {
  Plain,
  Window,
  Panel,
  Button,
  GroupBox,
  CheckBox,
  RadioList,
  Caption,
  MenuBar,
  Resizer,
  Slider,
  TimeSlider,
  Text,
  Link,
  Edit,
  Animation,
  Diagram,
  Tabs,
  Tabs2,
  Pages,
  ListBox
};

// Where dragging a control moves its window.
enum class TNiceDrag { Never, Always, WhereNoItem, OnSelectedTabOrNoTab };

struct TNiceControlType {
  const char* element;
  TNiceControlKind kind;
  TNiceDrag drag;
};

// The control an element name builds (case ignored; the last matching row of the skin's table);
// a plain, dragging control for any other name.
const TNiceControlType& NiceControlTypeOf(std::string_view element);

class TNiceSkin {
public:
  // Menu captions are read through the language lookup.
  explicit TNiceSkin(std::function<std::string(std::string_view)> language = nullptr)
      : resources_(std::move(language)) {}

  // The archive: the resources and the document go, then interface.xml is read through a cache
  // and the resources from it, the images from the archive. A failure anywhere keeps what was
  // loaded before it.
  void LoadFromZIP(TStream& file);
  // The same from a skin file: a regular file, opened for reading; logged, and nothing loaded,
  // when it cannot be opened.
  void LoadFromFile(const std::string& path);

  // The first WINDOW (or TGROUP template) with the id, depth first in document order.
  const TXMLNode* FindWindow(std::string_view id) const { return Find("WINDOW", id); }
  const TXMLNode* FindTemplate(std::string_view id) const { return Find("TGROUP", id); }

  const TSkinResManager& Resources() const { return resources_; }
  const TXMLNode* Root() const { return doc_.Root(); }

private:
  const TXMLNode* Find(std::string_view element, std::string_view id) const;

  TSkinResManager resources_;
  TXMLTree doc_;
};

// ---------------------------------------------------------------------------------------------
// What a window's element builds

// A control to build: its type, the attributes it reads (a GROUP's own over its template's), and
// the controls inside it, in order.
struct TNiceNode {
  const TNiceControlType* type = nullptr;
  std::vector<TXMLAttr> attributes;
  std::vector<TNiceNode> children;
  std::string Attr(std::string_view name) const; // case ignored; empty when absent
};

// Controls nest at most this deep, and a window holds at most this many.
constexpr int kMaxNiceDepth = 64;
constexpr int kMaxNiceControls = 20000;

// The tree of controls an element builds: a GROUP builds the TGROUP template its `group` names in
// its place (a plain control without one); a template met again inside its own expansion builds a
// plain control there.
TNiceNode ExpandNiceElement(const TNiceSkin& skin, const TXMLNode& element);

// ---------------------------------------------------------------------------------------------
// Where a control goes in its parent

// Which of the parent's edges a control keeps its distance to when the parent is resized.
struct TNiceAnchors {
  bool left = true, top = true, right = false, bottom = false;
  friend bool operator==(const TNiceAnchors&, const TNiceAnchors&) = default;
};

enum class TNiceAlign { None, Top, Bottom, Left, Right, Client, Horizontal, Vertical, Center };

struct TNicePlacement {
  TRect rect;
  TNiceAnchors anchors;
  TNiceAlign align = TNiceAlign::None;
};

// A control's place from its Pos, Size and Align attributes in a parent of the given size: Pos
// x,y (default 5,5; a negative part counts from the far edge and anchors to it), Size w,h (default
// 25,25, or the background's size when Size is absent; a part of 0 or less stretches to the far
// edge less that much), Align docks to a side, fills the parent, keeps one axis free
// (HORIZONTAL, VERTICAL) or centres the control (CENTER).
TNicePlacement PlaceNiceControl(std::string_view pos, std::string_view size, std::string_view align, TPoint parent,
                                std::optional<TPoint> background = std::nullopt);

// The control's rectangle after its parent went from `before` to `after` (docked controls are
// laid out by their parent, not here): an anchored edge keeps its distance to that side; an axis
// with neither side anchored keeps the control's centre at the same share of the parent.
TRect ReanchorNiceControl(TRect r, TNiceAnchors anchors, TPoint before, TPoint after);

} // namespace zv
