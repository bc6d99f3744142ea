/*
 * Loads the English and Russian tables from the user folder, or from the built-in resources when a
 * file is absent, and lists the keys that TranslatorKeys picks under the two "empty" filters. One
 * key's pair of texts is edited at a time. Choosing a key fills both fields, and "+" or Enter
 * writes a field back into its own table and relists. The tables are written on done, or by the
 * destructor when done never ran.
 */
#include "ui/translator_window.h"

#include "core/error.h"
#include "core/session_log.h"
#include "skin/plain_text.h"
#include "ui/alert.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <filesystem>

namespace zv {

namespace {

// The table in the folder, or the built-in one to start from.
void LoadTable(TLanguageManager& table, const std::string& path, const char* builtIn) {
  // The error_code overload makes an unreadable path count as missing instead of throwing.
  std::error_code ec;
  if (std::filesystem::is_regular_file(path, ec))
    table.LoadFromFile(path);
  else
    table.LoadFromResource(builtIn);
}

QLineEdit* TextField(QWidget* parent) {
  auto* field = new QLineEdit(parent);
  field->setMaxLength(4096);
  return field;
}

} // namespace

TTranslForm::TTranslForm(const TLanguageManager& program, std::string folder, QWidget* parent)
    : QDialog(parent), program_(program), folder_(std::move(folder)) {
  setWindowTitle("Translator");
  LoadTable(primary_, folder_ + "LangEn.txt", "LangEn");
  LoadTable(secondary_, folder_ + "LangRu.txt", "LangRu");
  keys_ = new QListWidget(this);
  emptyPri_ = new QCheckBox("Empty PRI", this);
  emptySec_ = new QCheckBox("Empty SEC", this);
  keyword_ = new QLineEdit(this);
  keyword_->setReadOnly(true);
  priText_ = TextField(this);
  secText_ = TextField(this);
  auto* addPri = new QPushButton("+", this);
  auto* addSec = new QPushButton("+", this);
  for (QPushButton* b : {addPri, addSec}) {
    // Without autoDefault, Enter in a text field reaches its returnPressed handler and does not
    // also click a "+" button.
    b->setAutoDefault(false);
    b->setFixedWidth(32);
  }
  auto* filters = new QHBoxLayout;
  filters->addWidget(emptyPri_);
  filters->addWidget(emptySec_);
  filters->addStretch();
  auto* grid = new QGridLayout(this);
  grid->addLayout(filters, 0, 0, 1, 3);
  grid->addWidget(keys_, 1, 0, 1, 3);
  grid->addWidget(new QLabel("Keyword", this), 2, 0);
  grid->addWidget(keyword_, 2, 1, 1, 2);
  grid->addWidget(new QLabel("English", this), 3, 0);
  grid->addWidget(priText_, 3, 1);
  grid->addWidget(addPri, 3, 2);
  grid->addWidget(new QLabel("Russian", this), 4, 0);
  grid->addWidget(secText_, 4, 1);
  grid->addWidget(addSec, 4, 2);
  grid->setColumnStretch(1, 1);
  connect(emptyPri_, &QCheckBox::clicked, this, [this] { Fill(); });
  connect(emptySec_, &QCheckBox::clicked, this, [this] { Fill(); });
  connect(keys_, &QListWidget::currentTextChanged, this, [this](const QString& key) { Choose(key); });
  connect(addPri, &QPushButton::clicked, this, [this] { StorePrimary(); });
  connect(addSec, &QPushButton::clicked, this, [this] { StoreSecondary(); });
  connect(priText_, &QLineEdit::returnPressed, this, [this] { StorePrimary(); });
  connect(secText_, &QLineEdit::returnPressed, this, [this] { StoreSecondary(); });
  resize(640, 480);
  Fill();
}

TTranslForm::~TTranslForm() {
  if (!saved_)
    Save();
}

void TTranslForm::Fill() {
  const QString current = keyword_->text();
  // Signals stay blocked while the list is rebuilt, so clearing and adding items do not run
  // Choose.
  keys_->blockSignals(true);
  keys_->clear();
  for (const std::string& key :
       TranslatorKeys(program_, primary_, secondary_, emptyPri_->isChecked(), emptySec_->isChecked()))
    keys_->addItem(OutsideText(key));
  keys_->blockSignals(false);
  // Reselecting the previous keyword after unblocking runs Choose again, reloading both fields
  // from the tables; if the key is no longer listed, the fields keep their text.
  const auto found = keys_->findItems(current, Qt::MatchExactly);
  if (!found.isEmpty())
    keys_->setCurrentItem(found.front());
}

void TTranslForm::Choose(const QString& key) {
  // An empty key, as when no item is current, changes nothing.
  if (key.isEmpty())
    return;
  const std::string k = key.toStdString();
  keyword_->setText(key);
  priText_->setText(OutsideText(primary_.Get(k)));
  secText_->setText(OutsideText(secondary_.Get(k)));
}

void TTranslForm::Store(TLanguageManager& table, QLineEdit* field) {
  if (keyword_->text().isEmpty())
    return;
  // The table takes a "key=value" line; Fill then relists because the empty filters may now
  // include or exclude the key.
  table.Set(keyword_->text().toStdString() + "=" + field->text().toStdString());
  Fill();
}

void TTranslForm::StorePrimary() { Store(primary_, priText_); }

void TTranslForm::StoreSecondary() { Store(secondary_, secText_); }

bool TTranslForm::Save() {
  // saved_ is set before writing, so a failed save is not retried by the destructor.
  saved_ = true;
  try {
    std::filesystem::create_directories(folder_);
    // An exception stops the remaining writes: if the Russian file fails, the English one is not
    // written.
    secondary_.SaveToFile(folder_ + "LangRu.txt");
    primary_.SaveToFile(folder_ + "LangEn.txt");
    return true;
  } catch (const std::exception& e) {
    Log(std::string("!TTranslForm.Save: ") + e.what());
    return false;
  }
}

void TTranslForm::done(int result) {
  if (!Save())
    Alert("The translations could not be written to " + folder_ + ".", this);
  QDialog::done(result);
}

} // namespace zv
