#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zv {

// The preference store: typed access to keys by dotted path. Reads never fail: a missing key reads
// as empty text, false or 0. The program reads its preferences through PrefText, PrefBool and
// PrefInt (prefs/pref_read.h), which give a missing key the default document's value.
class IPrefs {
public:
  virtual ~IPrefs() = default;
  virtual std::string GetString(std::string_view path) = 0;
  virtual void SetString(std::string_view path, std::string_view value) = 0;
  virtual bool GetBool(std::string_view path) = 0;
  virtual void SetBool(std::string_view path, bool value) = 0;
  virtual int32_t GetInt(std::string_view path) = 0;
  virtual void SetInt(std::string_view path, int32_t value) = 0;
};

} // namespace zv
