/*
 * Owns everything one model-bound skin session needs: the model registry (the program's or its
 * own), the lazy modeller, the language table, the loaded skin, and the entity and keyboard
 * managers. Their addresses are wired into one shared context that every built control receives.
 * Showing a window looks up its XML element in the skin, expands it into a node tree and builds
 * that tree recursively, with the form's window at the root. Only one form exists at a time, and
 * destruction closes the window before the skin it draws from.
 */
#include "skin/nice_framework.h"

#include "core/session_log.h"
#include "core/text_util.h"
#include "skin/nice_controls.h"
#include "skin/nice_lists.h"
#include "skin/nice_window.h"

#include <filesystem>

namespace zv {

// There must be at least one character before the four-character suffix, which is compared with
// SameText: "a.ZIP" passes, ".ZIP" alone does not.
bool IsNiceSkinName(std::string_view name) { return name.size() > 4 && SameText(name.substr(name.size() - 4), ".ZIP"); }

TNICE::TNICE(TBasicModelManager* models) {
  Log("+TNICE.Create");
  // Without a registry from the program, a private one is made, and ownModels_ keeps it alive for
  // as long as this object.
  if (!models) {
    ownModels_ = std::make_unique<TModelManager>();
    models = ownModels_.get();
  }
  models_ = models;
  modeller_ = std::make_unique<TLazyModeller>(*models_);
  // The skin resolves language keys through this object's table each time it asks, so later
  // SeedLanguage calls are seen.
  skin_ = std::make_unique<TNiceSkin>([this](std::string_view key) { return language_.Get(key); });
  // The context holds addresses of members; copying is deleted, so these addresses stay valid and
  // every control built later shares them.
  context_.resources = &skin_->Resources();
  context_.entities = &entities_;
  context_.keyboard = &keyboard_;
  context_.models = models_;
  context_.language = &language_;
  Log("-TNICE.Create");
}

TNICE::~TNICE() {
  Log("+TNICE.Destroy");
  // The form and its controls go first, while the skin resources and context they point at are
  // still alive.
  CloseWindow();
  skin_.reset();
  modeller_.reset(); // "App.Title" and whatever else it registered go with it
  Log("-TNICE.Destroy");
}

void TNICE::SeedLanguage(const TLanguageManager& program) {
  for (const std::string& line : program.Lines())
    language_.Set(line);
}

void TNICE::LoadSkin(const std::string& name, const std::string& skinsFolder) {
  const std::filesystem::path path(name);
  // A relative name is joined under the skins folder, e.g. "Dark.zip" with "/skins" gives
  // "/skins/Dark.zip"; an absolute path is passed on unchanged.
  LoadSkinFromFile(path.is_absolute() ? name : (std::filesystem::path(skinsFolder) / path).string());
}

void TNICE::LoadSkinFromFile(const std::string& path) { skin_->LoadFromFile(path); }

void TNICE::LaunchSkin() {
  Log("+TNICE.LaunchSkin");
  ShowWindow("Main");
  Log("-TNICE.LaunchSkin");
}

void TNICE::CloseWindow() {
  shown_ = nullptr;
  form_.reset(); // the panel and every control inside go with their form
}

bool TNICE::ShowWindow(std::string_view id) {
  const std::string scope = "TNICE.ShowWindow(" + std::string(id) + ")";
  Log("+" + scope);
  // When the skin has no such window, nothing is closed and the current window stays shown.
  const TXMLNode* element = skin_->FindWindow(id);
  if (element) {
    // The old window is freed before the new one is built, so only one form exists at a time.
    CloseWindow();
    const TNiceNode node = ExpandNiceElement(*skin_, *element);
    form_ = std::make_unique<TSkinForm>(context_);
    // onKey is checked at each key press, so a handler set after the window is shown still
    // receives keys.
    form_->onKey = [this](QKeyEvent& e) {
      if (onKey)
        onKey(e);
    };
    // A null parent makes Build create a TSkinWindow for the root, which is what makes the cast
    // below valid.
    TNiceControl* window = Build(node, nullptr);
    shown_ = static_cast<TSkinWindow*>(window);
    // AfterBuild runs once the whole tree exists, so controls that look at their children, such as
    // pages, see all of them.
    shown_->AfterBuild();
    form_->show();
    form_->update();
  }
  Log("-" + scope);
  return element != nullptr;
}

TNiceControl* TNICE::Build(const TNiceNode& node, QWidget* parent) {
  const TNiceControlType& type = *node.type;
  TNiceControl* c = nullptr;
  // Only the root becomes a window; a WINDOW element nested inside another control is built as a
  // plain control. Kinds with no case here, such as panels, fall to the generic control.
  switch (parent ? (type.kind == TNiceControlKind::Window ? TNiceControlKind::Plain : type.kind)
                 : TNiceControlKind::Window) {
  case TNiceControlKind::Window: c = new TSkinWindow(*form_, context_, type); break;
  case TNiceControlKind::Button: c = new TNiceButton(parent, context_, type); break;
  case TNiceControlKind::CheckBox: c = new TNiceCheckBox(parent, context_, type); break;
  case TNiceControlKind::RadioList: c = new TNiceRadioList(parent, context_, type); break;
  case TNiceControlKind::GroupBox: c = new TNiceGroupBox(parent, context_, type); break;
  case TNiceControlKind::Caption: c = new TNiceCaption(parent, context_, type); break;
  case TNiceControlKind::MenuBar: c = new TNiceMenuBar(parent, context_, type); break;
  case TNiceControlKind::Resizer: c = new TNiceResizer(parent, context_, type); break;
  case TNiceControlKind::Slider: c = new TNiceSlider(parent, context_, type); break;
  case TNiceControlKind::TimeSlider: c = new TNiceTimeSlider(parent, context_, type); break;
  case TNiceControlKind::Text: c = new TNiceText(parent, context_, type); break;
  case TNiceControlKind::Link: c = new TNiceLink(parent, context_, type); break;
  case TNiceControlKind::Edit: c = new TNiceEdit(parent, context_, type); break;
  case TNiceControlKind::Animation: c = new TNiceAnimation(parent, context_, type); break;
  case TNiceControlKind::Diagram: c = new TNiceDiagram(parent, context_, type); break;
  case TNiceControlKind::Tabs:
  case TNiceControlKind::Tabs2: c = new TNiceTabs(parent, context_, type); break;
  case TNiceControlKind::Pages: c = new TNicePages(parent, context_, type); break;
  case TNiceControlKind::ListBox: c = new TNiceListBox(parent, context_, type); break;
  default: c = new TNiceControl(parent, context_, type); break;
  }
  // Attributes are loaded before the parent is told and before any child exists, so ControlAdded
  // sees a configured control.
  c->LoadFromNode(node);
  if (auto* outer = dynamic_cast<TNiceControl*>(parent))
    outer->ControlAdded(*c);
  // Children are built depth-first in document order, each under the control just made.
  for (const TNiceNode& child : node.children)
    Build(child, c);
  return c;
}

} // namespace zv
