/*
 * Names languages through QLocale's tables and builds track captions from them. An unknown code,
 * or one that maps to the C locale's language, comes back unchanged.
 */
#include "platform/language_names.h"

#include <QLocale>

namespace zv {

std::string LanguageName(const std::string& code) {
  if (code.empty())
    return "?";
  const QLocale::Language language = QLocale::codeToLanguage(QString::fromStdString(code));
  if (language == QLocale::AnyLanguage || language == QLocale::C)
    return code;
  return QLocale::languageToString(language).toStdString();
}

std::string TrackCaption(int index, const std::string& language, const std::string& title) {
  // The index is zero-based: 0 gives "1.".
  std::string caption = std::to_string(index + 1) + ".";
  std::string sep = " ";
  if (!language.empty()) {
    caption += sep + LanguageName(language);
    sep = " - ";
  }
  if (!title.empty())
    caption += sep + title;
  return caption;
}

} // namespace zv
