#pragma once
// A fresh private folder under the temporary folder ($TMPDIR on Linux, which the test
// scripts point at a sandbox; the user's temporary folder on Windows, inside the test's own
// Wine prefix), on Linux and on Windows (under Wine), alone or as a TempDir that removes it
// with its content after the test, and small file helpers. Paths are UTF-8; on Windows they
// use '\', and "dir / "a/b"" gives "dir\a\b".
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "support/utf8_path.hpp"

#ifdef _WIN32
#include <windows.h>

#include <random>
#else
#include <stdlib.h>
#endif

namespace velmorin::testing {

#ifdef _WIN32
namespace detail {
inline std::string utf8Of(std::wstring_view w) {
  if (w.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0,
                                    nullptr, nullptr);
  std::string s(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr,
                      nullptr);
  return s;
}
inline std::wstring wideOf(std::string_view s) {
  if (s.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
  return w;
}
}  // namespace detail
#endif

// A new folder "<temporary folder>/<prefix>-XXXXXX" that only this user can enter; throws
// when none can be made (a test cannot go on without it).
inline std::string makeTempFolder(std::string_view prefix) {
#ifdef _WIN32
  wchar_t base[MAX_PATH + 1];
  const DWORD n = GetTempPathW(MAX_PATH + 1, base);
  if (n == 0 || n > MAX_PATH) throw std::runtime_error("GetTempPathW failed");
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::wstring path = std::wstring(base, n) + detail::wideOf(prefix) + L"-" +
                        std::to_wstring(random() % 1000000000u);
    if (CreateDirectoryW(path.c_str(), nullptr)) return detail::utf8Of(path);
    if (GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  throw std::runtime_error("CreateDirectoryW failed");
#else
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/" +
                        std::string(prefix) + "-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return pattern;
#endif
}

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

// A folder made by makeTempFolder for one test, removed with its content after.
class TempDir {
 public:
  explicit TempDir(std::string_view prefix = "velmorin-test") : path_(makeTempFolder(prefix)) {}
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

}  // namespace velmorin::testing
