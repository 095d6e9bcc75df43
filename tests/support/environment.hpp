#pragma once
// Environment variables of the test process, on Linux and on Windows (under Wine): read as
// UTF-8, set or cleared, and overridden for the life of an object (HOME, XDG_CONFIG_HOME,
// PATH and the fakes' own variables), the old value put back after.
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "support/temp_folder.hpp"
#include "support/utf8_path.hpp"

namespace velmorin::testing {

// Sets (or, given no value, removes) a variable of this process's environment.
inline void setEnv(const std::string& name, const std::string* value) {
#ifdef _WIN32
  // _wputenv_s keeps the C library's copy and the process's block (what GetEnvironment-
  // VariableW reads) in step; an empty value removes the variable.
  _wputenv_s(detail::wideOf(name).c_str(), value ? detail::wideOf(*value).c_str() : L"");
#else
  if (value) {
    ::setenv(name.c_str(), value->c_str(), 1);
  } else {
    ::unsetenv(name.c_str());
  }
#endif
}
inline void setEnv(const std::string& name, const std::string& value) { setEnv(name, &value); }
inline void unsetEnv(const std::string& name) { setEnv(name, nullptr); }

// The value of an environment variable as UTF-8; nothing when it is not set.
inline std::optional<std::string> getEnv(const std::string& name) {
#ifdef _WIN32
  const std::wstring wide = detail::wideOf(name);
  const DWORD need = GetEnvironmentVariableW(wide.c_str(), nullptr, 0);
  if (need == 0) return std::nullopt;
  std::wstring value(need, L'\0');
  value.resize(GetEnvironmentVariableW(wide.c_str(), value.data(), need));
  return detail::utf8Of(value);
#else
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
#endif
}

// Sets (or, given nullptr, removes) one environment variable for the life of the object,
// and puts the old value back after.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, const char* value) : name_(std::move(name)), old_(getEnv(name_)) {
    if (value) {
      setEnv(name_, std::string(value));
    } else {
      unsetEnv(name_);
    }
  }
  ScopedEnv(std::string name, const std::string& value)
      : ScopedEnv(std::move(name), value.c_str()) {}
  ~ScopedEnv() { setEnv(name_, old_ ? &*old_ : nullptr); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// Puts `dir` first on PATH for the life of the object.
inline ScopedEnv pathFirst(const std::filesystem::path& dir) {
#ifdef _WIN32
  constexpr char kListSep = ';';
#else
  constexpr char kListSep = ':';
#endif
  const auto old = getEnv("PATH");
  return ScopedEnv("PATH", textOf(dir) + kListSep + old.value_or("/usr/bin:/bin"));
}

}  // namespace velmorin::testing
