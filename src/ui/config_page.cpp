/*
 * Supplies the base preference page and its helpers. Each page builds widgets captioned from
 * language keys, and Check and Radios register them with the page's TPrefBinder, so the base
 * LoadValues and ApplyValues move values between the widgets and the preferences. CreateConfigPage
 * picks a subject factory by list index. On the page it gets back, it sets the captions first and
 * then loads the values; a null page is returned as it came.
 */
#include "ui/config_page.h"

#include "skin/language_manager.h"
#include "skin/plain_text.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace zv {

TConfigPageForm::TConfigPageForm(TConfigHost& host, QWidget* parent)
    : QWidget(parent), host_(host), binder_(host.prefs) {}

// The group gets its own vertical layout at once. GroupRows, and callers that pass box->layout()
// to Check or Radios, depend on that layout being there.
QGroupBox* TConfigPageForm::Group(const char* key) {
  auto* box = new QGroupBox(PlainMenuText(Lang(key)), this);
  new QVBoxLayout(box);
  return box;
}

// Only for boxes made by Group: the static_cast does not check the layout's real type.
QVBoxLayout* GroupRows(QGroupBox* box) { return static_cast<QVBoxLayout*>(box->layout()); }

// into may be null. The box is then only created and bound, and the caller places it itself, as
// the Interface page does in its options grid.
QCheckBox* TConfigPageForm::Check(const char* key, const char* prefKey, QLayout* into) {
  auto* box = new QCheckBox(PlainMenuText(Lang(key)), this);
  if (into)
    into->addWidget(box);
  binder_.Check(box, prefKey);
  return box;
}

std::vector<QAbstractButton*> TConfigPageForm::Radios(const std::vector<std::string>& keys, const char* prefKey,
                                                      QLayout* into) {
  auto* group = new QButtonGroup(this);
  std::vector<QAbstractButton*> items;
  for (const std::string& key : keys) {
    auto* item = new QRadioButton(PlainMenuText(Lang(key)), this);
    // Each button's id in the group is its position in keys, so keys[0] has id 0. The group also
    // keeps the buttons exclusive even when they share a layout with other controls.
    group->addButton(item, static_cast<int>(items.size()));
    if (into)
      into->addWidget(item);
    items.push_back(item);
  }
  // The binder receives the buttons in key order, which matches their ids.
  binder_.Radio(items, prefKey);
  return items;
}

QString LangCaption(const std::string& key) { return PlainMenuText(Lang(key)); }

QLabel* CaptionLabel(const std::string& key, QWidget* parent) {
  auto* label = new QLabel(parent);
  SetPlainText(label, Lang(key));
  return label;
}

const char* ConfigPageName(int index) {
  static const char* const kNames[kConfigPageCount] = {"Interface", "Mouse",  "PlayList",   "Events",     "Video",
                                                       "Sound",     "System", "OSD",        "FileTypes",  "Keyboard",
                                                       "WinLIRC",   "WinAMP", "DirectShow", "GlobalKeys", "AviSynth"};
  // Names follow the order of the page list. An index outside 0 to kConfigPageCount-1 gives an
  // empty name.
  return index >= 0 && index < kConfigPageCount ? kNames[index] : "";
}

std::unique_ptr<TConfigPageForm> CreateConfigPage(int index, TConfigHost& host, QWidget* parent) {
  std::unique_ptr<TConfigPageForm> page;
  // Split by index: 0-3 go to the window pages, 4-7 to the media pages, and 8 and above to the
  // module pages. A negative index such as -1 falls into the first branch, and CreateWindowPage
  // returns null for it.
  if (index < 4)
    page = CreateWindowPage(index, host, parent);
  else if (index < 8)
    page = CreateMediaPage(index, host, parent);
  else
    page = CreateModulePage(index, host, parent);
  if (page) {
    page->SetCaptions();
    page->LoadValues();
  }
  return page;
}

} // namespace zv
