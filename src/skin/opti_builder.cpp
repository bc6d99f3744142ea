/*
 * Turns elements of a skin's interface.xml into live Opti controls. The builder picks a wrapper
 * class from the element's type attribute, the wrapper creates its widget, reads the areas, font,
 * text or link it needs and places it, and the builder then recurses into the element's children
 * with that widget as their parent. Resources come from a folder or a ZIP package through
 * TOptiResource and must be loaded before BuildDef or GetBitmap can find anything. The builder
 * counts every control it builds across all calls, so its limit holds for the whole skin rather
 * than for one definition.
 */
#include "skin/opti_builder.h"

#include "core/error.h"
#include "core/format.h"
#include "core/session_log.h"
#include "core/text_util.h"

#include <filesystem>

namespace zv {
namespace fs = std::filesystem;

namespace {
// One factory per wrapper class, stored by type name in the builder's table.
template <class W>
std::unique_ptr<TOptiWrapper> Make(const TXMLNode& e, TOptiBuilder& b, QWidget* parent) {
  return std::make_unique<W>(e, b, parent);
}
} // namespace

// ---------------------------------------------------------------------------------------------

void TOptiWrapper::CreateControl() {
  // The fallback control: a placeholder that shows its id.
  control_ = new TOptiDummy(parent_, element_.GetAttr("id"));
  Place();
}

void TOptiWrapper::Place() {
  const TXMLAttr* pos = element_.FindAttr("pos");
  const TXMLAttr* size = element_.FindAttr("size");
  // A missing pos or size passes false, and the control keeps its current place or size on that
  // count.
  control_->Place(pos != nullptr, pos ? ParsePair(pos->value) : TPoint{}, size != nullptr,
                  size ? ParsePair(size->value) : TPoint{});
  if (parent_)
    control_->show(); // a definition without a parent is only a picture source
}

void TOptiWrapper::ReadBackground() {
  control_->Background = Area("bg");
  control_->BackgroundSplit = ParsePair(element_.GetAttr("bgsplit"));
}

TOptiArea TOptiWrapper::Area(std::string_view attribute) const {
  TOptiArea area;
  // GetArea's result is not checked: an unknown reference leaves the default area, with no image.
  builder_.Resource().GetArea(element_.GetAttr(attribute), area);
  return area;
}

void TOptiButtonWrapper::CreateControl() {
  auto* b = new TOptiButton(parent_, builder_.Host());
  control_ = b;
  b->Image = Area("img");
  b->SetLink(element_.GetAttr("link"));
  Place();
}

void TOptiPanelWrapper::CreateControl() {
  control_ = new TOptiPanel(parent_);
  ReadBackground();
  Place();
}

void TOptiSeekerWrapper::CreateControl() {
  auto* s = new TOptiSeeker(parent_, builder_.Host());
  control_ = s;
  ReadBackground();
  s->Fill = Area("bgfill");
  s->Thumb = Area("thumb");
  s->LowTick = Area("lotick");
  s->HighTick = Area("hitick");
  s->SetFont(builder_.Resource().GetFont(element_.GetAttr("font")));
  Place();
}

void TOptiTextWrapper::CreateControl() {
  auto* t = new TOptiText(parent_, builder_.Host());
  control_ = t;
  ReadBackground();
  t->SetFont(builder_.Resource().GetFont(element_.GetAttr("font")));
  t->SetTemplate(element_.GetAttr("text"));
  Place();
  // Refreshed once placed, so the text shows at once rather than at the next tick.
  t->Refresh();
}

void TOptiSliderWrapper::CreateControl() {
  auto* s = new TOptiSlider(parent_, builder_.Host());
  control_ = s;
  ReadBackground();
  s->Fill = Area("bgfill");
  s->Thumb = Area("thumb");
  Place();
}

// ---------------------------------------------------------------------------------------------

TOptiBuilder::TOptiBuilder(ISkinHost& host) : host_(host) {
  // Row order matters: the first row is the fallback for unknown types, and when names repeat the
  // last matching row wins.
  types_ = {{"Dummy", Make<TOptiWrapper>},      {"GfxBtn", Make<TOptiButtonWrapper>},
            {"Panel", Make<TOptiPanelWrapper>}, {"Seeker", Make<TOptiSeekerWrapper>},
            {"Text", Make<TOptiTextWrapper>},   {"Slider", Make<TOptiSliderWrapper>}};
  // Set in the constructor, so it is in place for every later load.
  resource_.twins = DenseScreenPresent(); // the art of twice the density, when a screen draws at it
}

void TOptiBuilder::Load(const std::string& path) {
  std::error_code ec;
  // With an error code, a path that cannot be examined reads as neither folder nor file instead of
  // throwing from the filesystem library.
  if (fs::is_directory(path, ec)) {
    TDirStrPack pack(path);
    resource_.Load(pack);
    return;
  }
  if (!fs::is_regular_file(path, ec))
    throw EZvError("The skin \"" + path + "\" is not a file or folder", "TOptiBuilder.Load");
  TFileStream file(path);
  LoadFromStream(file);
}

void TOptiBuilder::LoadFromStream(TStream& stream) {
  TZIPStrPack pack(stream);
  resource_.Load(pack);
}

std::unique_ptr<TOptiWrapper> TOptiBuilder::Build(const TXMLNode& element, QWidget* parent, int depth) {
  // Once either limit is met the element and its children are left out; the log line is written
  // only the first time.
  if (built_ >= kMaxControls || depth > kMaxDepth) {
    if (!toldLimit_)
      Log(Format("!TOptiBuilder.Build: a skin builds at most %d controls, nested at most %d deep; the rest of "
                 "it is left out",
                 kMaxControls, kMaxDepth));
    toldLimit_ = true;
    return nullptr;
  }
  // Counted before the children, so every element built at any depth counts; depths 0 to 32 are
  // built, 33 levels in all.
  ++built_;
  // A missing or unknown type falls back to the first row, the placeholder.
  const TFactory* factory = &types_.front().second;
  std::string type = element.GetAttr("type");
  for (const auto& [name, make] : types_)
    if (SameText(name, type))
      factory = &make; // the last match wins
  std::unique_ptr<TOptiWrapper> wrapper = (*factory)(element, *this, parent);
  // The control must exist before the loop, since it is the parent of the children's controls.
  wrapper->CreateControl();
  for (const auto& child : element.Children())
    if (std::unique_ptr<TOptiWrapper> built = Build(*child, wrapper->Control(), depth + 1))
      wrapper->Children.push_back(std::move(built));
  return wrapper;
}

std::unique_ptr<TOptiWrapper> TOptiBuilder::BuildDef(std::string_view id, QWidget* parent) {
  const TXMLNode* root = resource_.Root();
  // With nothing loaded there is no root and so no definition.
  const TXMLNode* def = root ? root->FindChildById("CTLDEF", id) : nullptr;
  return def ? Build(*def, parent) : nullptr;
}

TBitmap32 TOptiBuilder::GetBitmap(std::string_view reference) const {
  TOptiArea area;
  if (!resource_.GetArea(reference, area) || !area.Bitmap)
    return {};
  // The area's rectangle is cut out of the resource bitmap.
  return area.Bitmap->Copy(area.Rect());
}

} // namespace zv
