#pragma once
// What every test needs from the system, on Linux and on Windows (under Wine): a fresh
// private folder under the temporary folder ($TMPDIR on Linux, which the test scripts point
// at a sandbox; the user's temporary folder on Windows, inside the test's own Wine prefix),
// and setting or clearing an environment variable. Paths are UTF-8; on Windows they use '\'.
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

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
  std::string pattern =
      std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/" + std::string(prefix) +
      "-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return pattern;
#endif
}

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

}  // namespace velmorin::testing
