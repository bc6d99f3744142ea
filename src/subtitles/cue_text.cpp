/*
 * Turns a cue's text into display text in one pass over the bytes. CR bytes are dropped and each
 * LF becomes CR LF. With mark-up on, Entity and Tag each try to consume the entity or tag at the
 * current position, appending its decoded text or the kept tag; whatever they reject is copied
 * unchanged. Trailing CR LF pairs are trimmed at the end.
 */
#include "subtitles/cue_text.h"

#include "core/text_codec.h"
#include "core/text_util.h"

#include <algorithm>
#include <cstdint>

namespace zv {

namespace {

// The entity at the start of `s` ("&amp;", "&#233;", "&#xE9;"): its length, with its text appended;
// 0 when `s` starts none.
size_t Entity(std::string_view s, std::string& out) {
  const size_t end = s.find(';');
  // The search runs over the whole rest of the text, so end ≤ 10 limits the name to nine bytes,
  // and end < 2 rejects "&;". For "&#xE9;", end is 5 and the name is "#xE9".
  if (end == std::string_view::npos || end < 2 || end > 10)
    return 0;
  const std::string_view name = s.substr(1, end - 1);
  static const struct {
    const char* name;
    const char* text;
  } kNamed[] = {{"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}, {"nbsp", "\xC2\xA0"}};
  for (const auto& n : kNamed)
    if (name == n.name) {
      out += n.text;
      return end + 1;
    }
  // Past the named table only numeric forms remain; "&#;" and "&#x;" fail on empty digits.
  if (name[0] != '#' || name.size() < 2)
    return 0;
  const bool hex = name[1] == 'x' || name[1] == 'X';
  const std::string_view digits = name.substr(hex ? 2 : 1);
  if (digits.empty())
    return 0;
  uint32_t c = 0;
  for (char d : digits) {
    const int v = d >= '0' && d <= '9'          ? d - '0'
                  : hex && d >= 'a' && d <= 'f' ? d - 'a' + 10
                  : hex && d >= 'A' && d <= 'F' ? d - 'A' + 10
                                                : -1;
    if (v < 0)
      return 0;
    // Saturating at 0x110000 keeps a long digit run such as "&#99999999;" from overflowing the
    // 32-bit value.
    c = std::min<uint32_t>(c * (hex ? 16 : 10) + static_cast<uint32_t>(v), 0x110000);
  }
  AppendUtf8(out, c == 0 ? 0xFFFD : c); // no character: the replacement character
  return end + 1;
}

// The tag at the start of `s`: its length, with the tag appended when the display knows it; 0 when
// `s` starts no tag.
size_t Tag(std::string_view s, std::string& out) {
  const size_t end = s.find('>');
  if (end == std::string_view::npos || end < 2)
    return 0;
  std::string name = LowerCase(s.substr(1, end - 1));
  const bool closing = !name.empty() && name[0] == '/';
  name = name.substr(closing ? 1 : 0, name.find_first_of(" \t/", closing ? 1 : 0) - (closing ? 1 : 0));
  if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
    return 0;
  if (name == "b" || name == "i" || name == "u")
    out += std::string(closing ? "</" : "<") + name + ">";
  // A well-formed but unknown tag is still consumed and adds nothing.
  return end + 1;
}

} // namespace

std::string CueText(std::string_view text, bool markup) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '\r') {
      ++i;
      continue;
    }
    if (c == '\n') {
      out += "\r\n";
      ++i;
      continue;
    }
    if (markup && c == '&')
      if (const size_t n = Entity(text.substr(i), out)) {
        i += n;
        continue;
      }
    if (markup && c == '<')
      if (const size_t n = Tag(text.substr(i), out)) {
        i += n;
        continue;
      }
    out += c;
    ++i;
  }
  // Every pair is removed, so "a\n\n" ends as "a".
  while (out.size() >= 2 && out.compare(out.size() - 2, 2, "\r\n") == 0)
    out.resize(out.size() - 2);
  return out;
}

} // namespace zv
