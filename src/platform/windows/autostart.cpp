#include "platform/autostart.hpp"

#include "base/windows/wide.hpp"

namespace velmorin::platform {
namespace {

constexpr const wchar_t* kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// Owns the key handle, so every early return in SetAutoStart closes it; a failed open leaves
// nothing to close.
class RunKey {
 public:
  ~RunKey() {
    if (key_) RegCloseKey(key_);
  }
  // KEY_SET_VALUE is enough for both writing and deleting a value.
  LSTATUS open() { return RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_SET_VALUE, &key_); }
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

}  // namespace

Result<std::string> executablePath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return fail(win::winError("executable path", GetLastError()));
    // A path that does not fit is cut and the full buffer size returned, so only a smaller count
    // is complete; otherwise the buffer doubles, from 260 to 520 and on.
    if (n < path.size()) {
      path.resize(n);
      return win::toUtf8(path);
    }
    path.resize(path.size() * 2);
  }
}

Status SetAutoStart(std::string_view name, bool enable) {
  auto valueName = win::toWide(name);
  if (!valueName) return fail(valueName.error());
  RunKey key;
  if (LSTATUS err = key.open(); err != ERROR_SUCCESS) {
    return fail(win::winError("open run key", static_cast<DWORD>(err)));
  }
  if (!enable) {
    LSTATUS err = RegDeleteValueW(key.get(), valueName->c_str());
    if (err != ERROR_SUCCESS && err != ERROR_FILE_NOT_FOUND) {
      return fail(win::winError("delete autostart value", static_cast<DWORD>(err)));
    }
    return {};
  }
  auto exe = executablePath();
  if (!exe) return fail(exe.error());
  auto data = win::toWide("\"" + *exe + "\"");
  if (!data) return fail(data.error());
  auto bytes = static_cast<DWORD>((data->size() + 1) * sizeof(wchar_t));
  LSTATUS err = RegSetValueExW(key.get(), valueName->c_str(), 0, REG_SZ,
                               reinterpret_cast<const BYTE*>(data->c_str()), bytes);
  if (err != ERROR_SUCCESS)
    return fail(win::winError("set autostart value", static_cast<DWORD>(err)));
  return {};
}

}  // namespace velmorin::platform
