#pragma once
// A fresh folder under the temporary folder for one test, removed with its content after,
// and small file helpers. Paths are UTF-8; on Windows "dir / "a/b"" gives "dir\a\b".
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "support/temp_folder.hpp"
#include "support/utf8_path.hpp"

namespace velmorin::testing {

#ifdef _WIN32
inline constexpr char kSep = '\\';
#else
inline constexpr char kSep = '/';
#endif

// `dir` joined with `rest`, whose '/' become the system's separator.
inline std::string joined(std::string dir, std::string_view rest) {
  dir.push_back(kSep);
  for (char c : rest) dir.push_back(c == '/' ? kSep : c);
  return dir;
}

class TempDir {
 public:
  TempDir() : path_(makeTempFolder("velmorin-test")) {}
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(pathOf(path_), ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(std::string_view name) const { return joined(path_, name); }

 private:
  std::string path_;
};

inline std::string slurp(const std::string& path) {
  std::ifstream in(pathOf(path), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void spit(const std::string& path, std::string_view text) {
  std::ofstream out(pathOf(path), std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

inline bool exists(const std::string& path) { return std::filesystem::exists(pathOf(path)); }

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
  ScopedEnv(std::string name, const char* value) : name_(std::move(name)) {
    old_ = getEnv(name_);
    if (value) {
      setEnv(name_, std::string(value));
    } else {
      unsetEnv(name_);
    }
  }
  ~ScopedEnv() { setEnv(name_, old_ ? &*old_ : nullptr); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

}  // namespace velmorin::testing
