/*
 * Detects the code page of subtitle bytes with uchardet, loaded at run time, and converts them to
 * UTF-8 with iconv. GuessedToUtf8 relies on GuessEncoding, and both give nothing when the library
 * is missing or detection fails.
 */
#include "subtitles/text_guess.h"

#include "core/shared_library.h"
#include "core/text_util.h"

#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <memory>
#include <uchardet.h>

namespace zv {

namespace {
// Loaded with the first subtitle file that is not UTF-8.
#define ZV_UCHARDET_FUNCTIONS(X)                                                                                       \
  X(uchardet_new) X(uchardet_delete) X(uchardet_handle_data) X(uchardet_data_end) X(uchardet_get_charset)
ZV_LIBRARY_TABLE(TUchardetApi, UchardetApi, "libuchardet.so.0", ZV_UCHARDET_FUNCTIONS)
} // namespace

std::string GuessEncoding(std::string_view bytes) {
  const TUchardetApi* api = UchardetApi();
  if (!api)
    return {};
  std::unique_ptr<std::remove_pointer_t<uchardet_t>, void (*)(uchardet_t)> detector(api->uchardet_new(),
                                                                                    api->uchardet_delete);
  if (!detector || api->uchardet_handle_data(detector.get(), bytes.data(), bytes.size()) != 0)
    return {};
  api->uchardet_data_end(detector.get());
  std::string name = UpperCase(api->uchardet_get_charset(detector.get()));
  // An ISO-8859-2 answer is converted as WINDOWS-1250 instead.
  if (name == "ISO-8859-2")
    name = "WINDOWS-1250";
  if (name == "ASCII")
    name.clear(); // nothing beyond ASCII: UTF-8 already
  return name;
}

std::optional<std::string> GuessedToUtf8(std::string_view bytes) {
  const std::string from = GuessEncoding(bytes);
  // An empty name means no conversion; nullopt lets the caller parse the raw bytes.
  if (from.empty())
    return std::nullopt;
  iconv_t cd = ::iconv_open("UTF-8", from.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1))
    return std::nullopt;
  std::string out;
  // Four output bytes per input byte plus slack. Each undefined byte that is skipped yields three
  // bytes, which stays within that room.
  out.resize(bytes.size() * 4 + 16);
  char* in = const_cast<char*>(bytes.data());
  size_t inLeft = bytes.size();
  char* dst = out.data();
  size_t outLeft = out.size();
  while (inLeft > 0) {
    if (::iconv(cd, &in, &inLeft, &dst, &outLeft) != static_cast<size_t>(-1))
      break;
    // Other errors, such as a full output buffer, end the conversion and keep what was written so
    // far.
    if (errno != EILSEQ && errno != EINVAL)
      break;
    // A byte the encoding does not define: the replacement character, and on.
    if (outLeft < 3)
      break;
    std::memcpy(dst, "\xEF\xBF\xBD", 3);
    dst += 3;
    outLeft -= 3;
    ++in;
    --inLeft;
  }
  ::iconv_close(cd);
  // Only the converted part of the buffer is kept.
  out.resize(static_cast<size_t>(dst - out.data()));
  return out;
}

} // namespace zv
