#pragma once

// The translators' tool (Ctrl+Alt+Shift+F3): every key of the program's texts with its English
// and Russian translation, which are edited and kept in the user's data folder. The program's own
// table is neither changed nor reloaded.
#include "skin/language_manager.h"

#include <QDialog>
#include <string>

class QCheckBox;
class QLineEdit;
class QListWidget;

namespace zv {

class TTranslForm : public QDialog {
public:
  // `folder` holds LangEn.txt and LangRu.txt (created when missing, from the built-in texts).
  TTranslForm(const TLanguageManager& program, std::string folder, QWidget* parent = nullptr);
  ~TTranslForm() override;

  QListWidget* Keys() const { return keys_; }
  QCheckBox* EmptyPrimary() const { return emptyPri_; }
  QCheckBox* EmptySecondary() const { return emptySec_; }
  QLineEdit* Keyword() const { return keyword_; }
  QLineEdit* PrimaryText() const { return priText_; }
  QLineEdit* SecondaryText() const { return secText_; }
  // Stores the field's text for the keyword in its table ("+" or Enter), and lists the keys again.
  void StorePrimary();
  void StoreSecondary();
  // Writes both tables; also done when the window closes.
  bool Save();

protected:
  void done(int result) override;

private:
  void Fill();
  void Choose(const QString& key);
  void Store(TLanguageManager& table, QLineEdit* field);

  const TLanguageManager& program_;
  std::string folder_;
  TLanguageManager primary_, secondary_;
  QListWidget* keys_;
  QCheckBox *emptyPri_, *emptySec_;
  QLineEdit *keyword_, *priText_, *secText_;
  bool saved_ = false;
};

} // namespace zv
