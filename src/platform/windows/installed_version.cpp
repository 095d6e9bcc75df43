#include "platform/installed_version.hpp"

#include <string>

#include "base/windows/wide.hpp"
#include "platform/autostart.hpp"

namespace velmorin::platform {
namespace {

constexpr std::wstring_view kUninstallKey =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

class Key {
 public:
  ~Key() {
    if (key_) RegCloseKey(key_);
  }
  LSTATUS open(const std::wstring& path) {
    return RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                         &key_);
  }
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

// A string value of the open key; empty when it is missing or not a string.
std::wstring stringValue(HKEY key, const wchar_t* name) {
  DWORD bytes = 0;
  if (RegGetValueW(key, nullptr, name, RRF_RT_REG_SZ, nullptr, nullptr, &bytes) != ERROR_SUCCESS) {
    return {};
  }
  std::wstring data(bytes / sizeof(wchar_t) + 1, L'\0');
  if (RegGetValueW(key, nullptr, name, RRF_RT_REG_SZ, nullptr, data.data(), &bytes) !=
      ERROR_SUCCESS) {
    return {};
  }
  data.resize(wcsnlen(data.c_str(), data.size()));
  return data;
}

std::wstring_view withoutTrailingSeparators(std::wstring_view path) {
  while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/')) path.remove_suffix(1);
  return path;
}

// Folders name the same place whatever their letter case.
bool sameFolder(std::wstring_view a, std::wstring_view b) {
  a = withoutTrailingSeparators(a);
  b = withoutTrailingSeparators(b);
  return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace

Status SetInstalledVersion(std::string_view name, std::string_view version) {
  auto wideName = win::toWide(name);
  if (!wideName) return fail(wideName.error());
  auto wideVersion = win::toWide(version);
  if (!wideVersion) return fail(wideVersion.error());
  Key key;
  if (LSTATUS err = key.open(std::wstring(kUninstallKey) + *wideName); err != ERROR_SUCCESS) {
    if (err == ERROR_FILE_NOT_FOUND) return {};  // not installed: a copy run from anywhere
    return fail(win::winError("open uninstall key", static_cast<DWORD>(err)));
  }
  auto exe = executablePath();
  if (!exe) return fail(exe.error());
  auto wideExe = win::toWide(*exe);
  if (!wideExe) return fail(wideExe.error());
  const size_t slash = wideExe->find_last_of(L"\\/");
  const std::wstring_view folder = slash == std::wstring::npos
                                       ? std::wstring_view()
                                       : std::wstring_view(*wideExe).substr(0, slash);
  if (!sameFolder(stringValue(key.get(), L"InstallLocation"), folder)) return {};
  if (stringValue(key.get(), L"DisplayVersion") == *wideVersion) return {};
  auto bytes = static_cast<DWORD>((wideVersion->size() + 1) * sizeof(wchar_t));
  LSTATUS err = RegSetValueExW(key.get(), L"DisplayVersion", 0, REG_SZ,
                               reinterpret_cast<const BYTE*>(wideVersion->c_str()), bytes);
  if (err != ERROR_SUCCESS)
    return fail(win::winError("set DisplayVersion", static_cast<DWORD>(err)));
  return {};
}

}  // namespace velmorin::platform
