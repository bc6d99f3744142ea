/*
 * Loads a zipped skin whose interface.xml describes its windows and controls, and turns its
 * elements into control nodes and positions. Loading reads the archive through cached streams,
 * parses the XML and hands the root to the resource manager; Find searches the parsed tree for an
 * element by name and id. ExpandNiceElement turns a window element into a TNiceNode tree,
 * replacing GROUP elements with their templates and mapping each element name to a control type
 * through the table. PlaceNiceControl reads pos, size and align into a rectangle and anchors,
 * which ReanchorNiceControl then uses to move and stretch a control when its parent is resized.
 */
#include "skin/nice_skin.h"

#include "core/error.h"
#include "core/session_log.h"
#include "core/text_util.h"
#include "filters/cached_file.h"

#include <algorithm>
#include <cmath>

namespace zv {

namespace {

// This is the block size of the cached readers over both the archive and the XML.
constexpr uint32_t kArchiveBlock = 16 * 1024;

// The skin's table in the order the controls were added; the last matching row wins.
const TNiceControlType kControlTypes[] = {
    {"WINDOW", TNiceControlKind::Window, TNiceDrag::Always},
    {"PANEL", TNiceControlKind::Panel, TNiceDrag::Always},
    {"BUTTON", TNiceControlKind::Button, TNiceDrag::Never},
    {"GROUPBOX", TNiceControlKind::GroupBox, TNiceDrag::Always},
    {"CHECKBOX", TNiceControlKind::CheckBox, TNiceDrag::Never},
    {"RADIOLIST", TNiceControlKind::RadioList, TNiceDrag::Never},
    {"CAPTION", TNiceControlKind::Caption, TNiceDrag::Always},
    {"MENUBAR", TNiceControlKind::MenuBar, TNiceDrag::WhereNoItem},
    {"RESIZER", TNiceControlKind::Resizer, TNiceDrag::Never},
    {"SLIDER", TNiceControlKind::Slider, TNiceDrag::Never},
    {"TIMESLIDER", TNiceControlKind::TimeSlider, TNiceDrag::Never},
    {"TEXT", TNiceControlKind::Text, TNiceDrag::Always},
    {"LINK", TNiceControlKind::Link, TNiceDrag::Never},
    {"EDIT", TNiceControlKind::Edit, TNiceDrag::Always},
    {"ANIMATION", TNiceControlKind::Animation, TNiceDrag::Always},
    {"DIAGRAM", TNiceControlKind::Diagram, TNiceDrag::Always},
    {"TABS", TNiceControlKind::Tabs, TNiceDrag::OnSelectedTabOrNoTab},
    {"TABS2", TNiceControlKind::Tabs2, TNiceDrag::OnSelectedTabOrNoTab},
    {"PAGES", TNiceControlKind::Pages, TNiceDrag::Always},
    {"LISTBOX", TNiceControlKind::ListBox, TNiceDrag::Never},
};
// An element named in no row, including the empty name used when a group has no usable template,
// gets a plain control that can always be dragged.
const TNiceControlType kPlainControl{"", TNiceControlKind::Plain, TNiceDrag::Always};

const TXMLNode* FindBelow(const TXMLNode& node, std::string_view element, std::string_view id, int depth) {
  // Depth is capped at the XML tree's own limit, so the recursion stays bounded.
  if (depth > TXMLTree::kMaxDepth)
    return nullptr;
  // Search is pre-order in document order: an element is checked before its descendants and before
  // later siblings, so the first match wins.
  for (const auto& child : node.Children()) {
    if (SameText(child->Name(), element) && SameText(child->GetAttr("id"), id))
      return child.get();
    if (const TXMLNode* found = FindBelow(*child, element, id, depth + 1))
      return found;
  }
  return nullptr;
}

// One axis of a resized parent: the new near edge of a control that spans [a, b).
int MovedEdge(int a, int b, bool nearAnchor, bool farAnchor, int before, int after) {
  // Anchored only at the far edge, the control moves by the parent's growth; anchored at the near
  // edge, alone or with the far one, it stays put, and the width handles stretching.
  if (farAnchor && !nearAnchor)
    return a + (after - before);
  if (nearAnchor)
    return a;
  // Free on this axis: the centre keeps its share of the parent.
  const double centre = (a + b) / 2.0, share = before > 0 ? centre / before : 0.5;
  // Example: a=40, b=60 in a parent growing from 200 to 300 gives centre 50 and share 0.25, so the
  // new centre is 75 and the edge moves to 65. A parent of zero size keeps the share at one half.
  return a + static_cast<int>(std::lround(share * after - centre));
}

} // namespace

const TNiceControlType& NiceControlTypeOf(std::string_view element) {
  // Scanned from the end, so a later row wins over an earlier one with the same name.
  for (auto it = std::rbegin(kControlTypes); it != std::rend(kControlTypes); ++it)
    if (SameText(it->element, element))
      return *it;
  return kPlainControl;
}

void TNiceSkin::LoadFromZIP(TStream& file) {
  TLogScope scope("TSkin.LoadFromZIP");
  try {
    // Archive reads go through a cache of 16 KiB blocks.
    TCachedStream archive(file, kArchiveBlock, 2);
    TZIPStrPack package(archive);
    // The old skin is dropped before interface.xml is looked up, so an archive without one leaves
    // an empty skin.
    resources_.Clear();
    doc_.SetRoot(nullptr);
    std::unique_ptr<TStream> xml = package.Open("interface.xml");
    if (!xml)
      return;
    TCachedStream cachedXml(*xml, kArchiveBlock, 4);
    doc_.LoadFromStream(cachedXml);
    // Resources are loaded only when the XML parsed to a root.
    if (doc_.Root())
      resources_.Load(*doc_.Root(), package);
  } catch (const std::exception& e) {
    Log(std::string("!TSkin.LoadFromZIP: ") + e.what()); // what was loaded before stays
  }
}

void TNiceSkin::LoadFromFile(const std::string& path) {
  Log("+TNICE.LoadSkinFromFile(" + path + ")");
  std::unique_ptr<TFileStream> file;
  try {
    file = std::make_unique<TFileStream>(path); // refuses anything but a regular file
  } catch (const std::exception&) {
    // A file that cannot be opened is treated as no file: the error is logged and the current skin
    // is kept.
    file.reset();
  }
  if (file)
    LoadFromZIP(*file);
  else
    Log("!TNICE.LoadSkinFromFile:ERROR");
  Log("-TNICE.LoadSkinFromFile");
}

const TXMLNode* TNiceSkin::Find(std::string_view element, std::string_view id) const {
  // Only the root's descendants are searched; the root element itself never matches.
  return doc_.Root() ? FindBelow(*doc_.Root(), element, id, 1) : nullptr;
}

std::string TNiceNode::Attr(std::string_view name) const {
  // The first attribute whose name matches wins; a missing name gives an empty string.
  for (const TXMLAttr& a : attributes)
    if (SameText(a.name, name))
      return a.value;
  return {};
}

namespace {

struct TExpansion {
  const TNiceSkin& skin;
  std::vector<const TXMLNode*> templates; // being expanded, outermost first
  // Counts every node made in this expansion and is checked against kMaxNiceControls.
  int controls = 0;

  TNiceNode Build(const TXMLNode& element, int depth) {
    TNiceNode node;
    ++controls;
    const TXMLNode* built = &element;
    if (SameText(element.Name(), "GROUP")) {
      // A GROUP stands for the template its group attribute names; a template already being
      // expanded further out is not used again, which stops a group from including itself.
      const TXMLNode* t = skin.FindTemplate(element.GetAttr("group"));
      const bool again = t && std::find(templates.begin(), templates.end(), t) != templates.end();
      built = t && !again ? t : nullptr;
      if (built)
        node.attributes = built->Attributes();
      for (const TXMLAttr& a : element.Attributes()) { // the instance's own over the template's
        auto same = std::find_if(node.attributes.begin(), node.attributes.end(),
                                 [&a](const TXMLAttr& b) { return SameText(a.name, b.name); });
        if (same != node.attributes.end())
          same->value = a.value;
        else
          node.attributes.push_back(a);
      }
      // Without a usable template the node gets the plain control type and no children.
      node.type = &NiceControlTypeOf(built ? built->Name() : std::string_view());
    } else {
      node.attributes = element.Attributes();
      node.type = &NiceControlTypeOf(element.Name());
    }
    // Past kMaxNiceDepth a node is kept but its children are dropped.
    if (!built || depth >= kMaxNiceDepth)
      return node;
    const bool isTemplate = built != &element;
    if (isTemplate)
      templates.push_back(built);
    // A GROUP's own children are not read; only the template's children are built.
    for (const auto& child : built->Children()) {
      // Once the control limit is reached, the remaining siblings are left out.
      if (controls >= kMaxNiceControls)
        break;
      node.children.push_back(Build(*child, depth + 1));
    }
    // The template is popped after its subtree, so the same template may appear again in a sibling
    // branch.
    if (isTemplate)
      templates.pop_back();
    return node;
  }
};

} // namespace

TNiceNode ExpandNiceElement(const TNiceSkin& skin, const TXMLNode& element) {
  TExpansion expansion{skin, {}, 0};
  return expansion.Build(element, 1);
}

TNicePlacement PlaceNiceControl(std::string_view pos, std::string_view size, std::string_view align, TPoint parent,
                                std::optional<TPoint> background) {
  // Position defaults to (5,5); size defaults to (25,25), or to the background image's size when
  // no size is given.
  const TPoint p = ParsePairOr(pos, TPoint{5, 5});
  const TPoint s = Trim(size).empty() && background ? *background : ParsePairOr(size, TPoint{25, 25});
  TNicePlacement out;
  TRect& r = out.rect;
  // Negative coordinates count from the parent's far edge and anchor that side.
  r.left = p.x < 0 ? parent.x + p.x : p.x;
  r.top = p.y < 0 ? parent.y + p.y : p.y;
  out.anchors.left = p.x >= 0;
  out.anchors.right = p.x < 0 || s.x <= 0;
  out.anchors.top = p.y >= 0;
  out.anchors.bottom = p.y < 0 || s.y <= 0;
  // A size of zero or less stretches to that distance from the parent's far edge, anchors both
  // sides and never goes below zero. Example: parent 300x200, pos -50,10 and size 40,0 give left
  // 250, right 290, top 10 and bottom 200, anchored right, top and bottom.
  r.right = r.left + std::max(s.x <= 0 ? parent.x + s.x - r.left : s.x, 0);
  r.bottom = r.top + std::max(s.y <= 0 ? parent.y + s.y - r.top : s.y, 0);
  static const std::pair<const char*, TNiceAlign> kAligns[] = {
      {"TOP", TNiceAlign::Top},           {"BOTTOM", TNiceAlign::Bottom}, {"LEFT", TNiceAlign::Left},
      {"RIGHT", TNiceAlign::Right},       {"CLIENT", TNiceAlign::Client}, {"HORIZONTAL", TNiceAlign::Horizontal},
      {"VERTICAL", TNiceAlign::Vertical}, {"CENTER", TNiceAlign::Center}};
  // A blank or unknown align leaves the TNicePlacement default.
  for (const auto& [name, value] : kAligns)
    if (SameText(Trim(align), name))
      out.align = value;
  switch (out.align) {
  case TNiceAlign::Horizontal: out.anchors = TNiceAnchors{false, true, false, false}; break;
  case TNiceAlign::Vertical: out.anchors = TNiceAnchors{true, false, false, false}; break;
  // A centred control keeps its size, sits in the middle of the parent and has no anchors, so a
  // resize keeps its centre's share of the parent.
  case TNiceAlign::Center: {
    out.anchors = TNiceAnchors{false, false, false, false};
    const int w = r.Width(), h = r.Height();
    r = TRect{(parent.x - w) / 2, (parent.y - h) / 2, (parent.x - w) / 2 + w, (parent.y - h) / 2 + h};
    break;
  }
  default: break;
  }
  return out;
}

TRect ReanchorNiceControl(TRect r, TNiceAnchors a, TPoint before, TPoint after) {
  const int w = r.Width(), h = r.Height();
  const int left = MovedEdge(r.left, r.right, a.left, a.right, before.x, after.x);
  const int top = MovedEdge(r.top, r.bottom, a.top, a.bottom, before.y, after.y);
  // A control anchored on both sides of an axis grows with the parent, clamped at zero: width 100
  // in a parent going from 300 to 250 becomes 50.
  const int width = a.left && a.right ? std::max(w + after.x - before.x, 0) : w;
  const int height = a.top && a.bottom ? std::max(h + after.y - before.y, 0) : h;
  return TRect{left, top, left + width, top + height};
}

} // namespace zv
