/*
 * Resolves preference keys against a store and the program's default document. The defaults are
 * flattened once into a map from upper-cased dotted paths to values. PrefText, PrefBool and
 * PrefInt fall back to that map when the store gives an empty value or there is no store.
 */
#include "prefs/pref_read.h"

#include "core/text_util.h"
#include "prefs/prefs_setup.h"
#include "prefs/xml_tree.h"

#include <unordered_map>

namespace zv {

namespace {

// Every attribute of the default document by its dotted path in capitals, read once; lookups
// after that only read, from any thread.
const std::unordered_map<std::string, std::string>& Defaults() {
  static const std::unordered_map<std::string, std::string> table = [] {
    std::unordered_map<std::string, std::string> t;
    TXMLTree doc;
    doc.LoadFromString(DefaultPrefsDocument());
    // Each level adds the element name and a dot, and the root's own name is not part of the path:
    // attribute KeyJump of element Seek under the root becomes SEEK.KEYJUMP. On equal paths,
    // emplace keeps the first.
    auto walk = [&t](auto& self, const TXMLNode& node, const std::string& path) -> void {
      for (const TXMLAttr& a : node.Attributes())
        t.emplace(UpperCase(path + a.name), a.value);
      for (const auto& child : node.Children())
        self(self, *child, path + child->Name() + ".");
    };
    if (doc.Root())
      walk(walk, *doc.Root(), "");
    return t;
  }();
  return table;
}

} // namespace

std::string PrefDefault(std::string_view key) {
  const auto& table = Defaults();
  const auto it = table.find(UpperCase(key));
  return it == table.end() ? std::string() : it->second;
}

std::string PrefText(IPrefs* prefs, std::string_view key) {
  std::string v = prefs ? prefs->GetString(key) : std::string();
  return v.empty() ? PrefDefault(key) : v;
}

bool PrefBool(IPrefs* prefs, std::string_view key) {
  const std::string v = PrefText(prefs, key);
  return v == "1" || SameText(v, "yes") || SameText(v, "on");
}

int32_t PrefInt(IPrefs* prefs, std::string_view key) {
  // An unparsable stored text falls back to the default's number rather than to 0: with a default
  // of 5 and a stored "abc", the result is 5.
  const int32_t fallback = StrToIntDef(PrefDefault(key), 0);
  return StrToIntDef(PrefText(prefs, key), fallback);
}

} // namespace zv
