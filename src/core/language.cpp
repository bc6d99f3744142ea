/*
 * Keeps one process-wide lookup function behind Lang; until SetLanguageLookup installs one, Lang
 * returns the key in braces, so "Title" reads "{Title}".
 */
#include "core/language.h"

namespace zv {

namespace {
std::function<std::string(std::string_view)>& Lookup() {
  static std::function<std::string(std::string_view)> lookup;
  return lookup;
}
} // namespace

std::string Lang(std::string_view key) {
  if (!Lookup())
    return "{" + std::string(key) + "}";
  return Lookup()(key);
}

void SetLanguageLookup(std::function<std::string(std::string_view)> lookup) { Lookup() = std::move(lookup); }

} // namespace zv
