#pragma once

// The second skin framework: a ".ZIP" skin whose windows are built from generic controls bound to
// the program's models and to the skin's own entities. One exists while such a skin is shown.
#include "commands/entity_manager.h"
#include "commands/model_manager.h"
#include "skin/language_manager.h"
#include "skin/nice_control.h"
#include "skin/nice_skin.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

class QKeyEvent;

namespace zv {

class TSkinForm;
class TSkinWindow;

class TNICE {
public:
  // Over the program's model registry, or a registry of its own when none is given.
  explicit TNICE(TBasicModelManager* models = nullptr);
  ~TNICE();
  TNICE(const TNICE&) = delete;
  TNICE& operator=(const TNICE&) = delete;

  // A skin of the skins folder by name; an absolute path as it stands.
  void LoadSkin(const std::string& name, const std::string& skinsFolder);
  void LoadSkinFromFile(const std::string& path);
  // Shows the window "Main".
  void LaunchSkin();
  // Builds the skin's window of that id and shows it in place of the one shown; false when the
  // skin has none.
  bool ShowWindow(std::string_view id);
  // Frees the shown window and its controls.
  void CloseWindow();

  // The skin's language table starts as a copy of the program's.
  void SeedLanguage(const TLanguageManager& program);
  TLazyModeller& Modeller() { return *modeller_; }
  TEntityManager& Entities() { return entities_; }
  TKeyboardManager& Keyboard() { return keyboard_; }
  const TNiceSkin& Skin() const { return *skin_; }
  TSkinForm* Form() const { return form_.get(); }
  TSkinWindow* Shown() const { return shown_; }
  // Keys pressed in the skin's windows.
  std::function<void(QKeyEvent&)> onKey;

private:
  TNiceControl* Build(const TNiceNode& node, QWidget* parent);

  std::unique_ptr<TModelManager> ownModels_;
  TBasicModelManager* models_;
  std::unique_ptr<TLazyModeller> modeller_;
  TLanguageManager language_;
  std::unique_ptr<TNiceSkin> skin_;
  TEntityManager entities_;
  TKeyboardManager keyboard_{entities_};
  TNiceContext context_;
  std::unique_ptr<TSkinForm> form_;
  TSkinWindow* shown_ = nullptr;
};

// Whether a skin name names a skin of this framework (a ".ZIP" file).
bool IsNiceSkinName(std::string_view name);

} // namespace zv
