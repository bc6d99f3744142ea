/*
 * Loads "key=value" text tables from files, streams and built-in resources into a
 * TLanguageManager, looks texts up, lists and saves them, and picks which tables make up a
 * language. Every loader ends in LoadFromText, which decodes the bytes and passes each line to
 * LoadLine; LoadLine filters the line and hands it to Set. Get also writes: a missing key is
 * stored with a "<key>" placeholder, and TranslatorKeys counts on that. One global manager pointer
 * is kept and wired to the language lookup by SetLanguageManager.
 */
#include "skin/language_manager.h"

#include "core/atomic_file.h"
#include "core/error.h"
#include "core/resources.h"
#include "core/text_codec.h"
#include "core/text_util.h"

#include <algorithm>

namespace zv {

namespace {
TLanguageManager* g_manager = nullptr;

// Trims blanks and control characters (every byte up to and including the blank).
std::string_view TrimLine(std::string_view s) { return Trim(s); }
} // namespace

// Blank lines, lines starting with '#' or ';', and lines without '=' are dropped. A literal
// backslash-n anywhere in the line becomes CR LF, so "Msg=a\nb" is stored with a real line break.
void TLanguageManager::LoadLine(std::string_view raw) {
  std::string_view line = TrimLine(raw);
  if (line.empty() || line[0] == '#' || line[0] == ';')
    return;
  if (line.find('=') == std::string_view::npos)
    return;
  Set(ReplaceAll(line, "\\n", "\r\n"));
}

// Lines are applied in file order, and Set assigns, so a later line with the same exact key
// replaces an earlier one.
void TLanguageManager::LoadFromText(std::string_view bytes, int fallbackCodePage) {
  std::string text = DecodeText(bytes, fallbackCodePage);
  TMemoryStream m(text);
  TTextStream reader(m);
  while (!reader.Eof())
    LoadLine(reader.ReadLine());
}

void TLanguageManager::LoadFromStream(TStream* stream, int fallbackCodePage) {
  if (!stream)
    return;
  std::string bytes;
  char buf[65536];
  for (;;) {
    // Reading ends at the first result of zero or less; a negative result ends it quietly and
    // keeps what was read so far.
    int64_t n = stream->Read(buf, sizeof buf);
    if (n <= 0)
      break;
    bytes.append(buf, static_cast<size_t>(n));
  }
  LoadFromText(bytes, fallbackCodePage);
}

void TLanguageManager::LoadFromFile(const std::string& path, int fallbackCodePage) {
  std::string bytes;
  try {
    // Only EZvError is caught, and the table is left as it was; other exceptions pass through.
    bytes = ReadWholeFile(path);
  } catch (const EZvError&) {
    return;
  }
  LoadFromText(bytes, fallbackCodePage);
}

void TLanguageManager::LoadFromResource(std::string_view name) {
  if (auto data = FindResource(name))
    LoadFromText(*data);
}

void TLanguageManager::Set(std::string_view line) {
  size_t eq = line.find('=');
  if (eq == std::string_view::npos)
    return;
  std::string key(line.substr(0, eq));
  // The key is not trimmed and keeps its case inside the group. For example, "Ok=Yes" then
  // "OK=Sure" are kept as two entries under "OK".
  table_[UpperCase(key)][key] = std::string(line.substr(eq + 1));
}

std::string TLanguageManager::Get(std::string_view key) {
  auto it = table_.find(UpperCase(key));
  // With several case variants, the first exact key in byte order wins. In the example above, "OK"
  // comes before "Ok" because 'K' is less than 'k'.
  if (it != table_.end() && !it->second.empty())
    return it->second.begin()->second;
  std::string placeholder = "<" + std::string(key) + ">";
  // Because the placeholder is stored, Has then reports the key and Lines lists it.
  Set(std::string(key) + "=" + placeholder);
  return placeholder;
}

bool TLanguageManager::Has(std::string_view key) const {
  auto it = table_.find(UpperCase(key));
  return it != table_.end() && !it->second.empty();
}

std::vector<std::string> TLanguageManager::Lines() const {
  std::vector<std::string> lines;
  for (const auto& [upper, variants] : table_)
    for (const auto& [key, value] : variants)
      lines.push_back(key + "=" + value);
  // The sort is over whole lines, not keys: "A1=x" comes before "A=1" because '1' (0x31) is less
  // than '=' (0x3D).
  std::sort(lines.begin(), lines.end());
  return lines;
}

void TLanguageManager::CopyTo(std::vector<std::string>& list) const {
  std::vector<std::string> lines = Lines();
  list.insert(list.end(), lines.begin(), lines.end());
}

size_t TLanguageManager::Count() const {
  size_t n = 0;
  for (const auto& entry : table_)
    n += entry.second.size();
  return n;
}

void TLanguageManager::SaveToFile(const std::string& path) const {
  std::string out;
  for (const std::string& line : Lines()) {
    // Line breaks become "\n" again; a lone CR or LF, which a file line cannot hold, goes too.
    std::string l = ReplaceAll(line, "\r\n", "\\n");
    l = ReplaceAll(l, "\n", "\\n");
    l.erase(std::remove(l.begin(), l.end(), '\r'), l.end());
    out += l;
    out += "\r\n";
  }
  // The whole text is built first and written with a single call.
  WriteFileAtomic(path, out);
}

void SetLanguageManager(TLanguageManager* manager) {
  g_manager = manager;
  if (manager)
    SetLanguageLookup([manager](std::string_view key) { return manager->Get(key); });
  else
    SetLanguageLookup({});
}

TLanguageManager* LanguageManager() { return g_manager; }

namespace {
// The Windows code page a language file written for that language most likely uses.
int CodePageOfLanguage(const std::string& language) {
  static const std::pair<const char*, int> kPages[] = {{"Russian", 1251}, {"Ukrainian", 1251}, {"Belarusian", 1251},
                                                       {"Polish", 1250},  {"Romanian", 1250},  {"Lithuanian", 1257},
                                                       {"Turkish", 1254}};
  for (const auto& [name, page] : kPages)
    if (SameText(language, name))
      return page;
  // Any other name, the empty one included, falls back to 1252.
  return 1252;
}
} // namespace

std::vector<std::string> TranslatorKeys(const TLanguageManager& program, TLanguageManager& primary,
                                        TLanguageManager& secondary, bool emptyPrimary, bool emptySecondary) {
  std::vector<std::string> keys;
  for (const std::string& line : program.Lines()) {
    std::string key = line.substr(0, line.find('='));
    // The && skips Get when the filter is off, so placeholders are added to a translator's table
    // only for the filters that are on. A real value that starts with '<' also counts as missing.
    const bool priMissing = emptyPrimary && primary.Get(key).starts_with('<');
    const bool secMissing = emptySecondary && secondary.Get(key).starts_with('<');
    // With both filters off, every program key is listed.
    if ((!emptyPrimary && !emptySecondary) || priMissing || secMissing)
      keys.push_back(std::move(key));
  }
  return keys;
}

void LoadProgramLanguage(TLanguageManager& manager, const std::string& language, const std::string& exeDir) {
  // English goes in first. A later table replaces only the entries whose exact key it repeats, and
  // an unreadable language file leaves English alone.
  manager.Clear();
  manager.LoadFromResource("LangEn");
  if (language == "Russian")
    manager.LoadFromResource("LangRu");
  else if (language != "English")
    manager.LoadFromFile(exeDir + "Langs/" + language + ".txt", CodePageOfLanguage(language));
}

} // namespace zv
