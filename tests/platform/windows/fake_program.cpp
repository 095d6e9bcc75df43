// A stand-in for the programs Velmorin starts on Windows (shutdown.exe among them), so that
// no test ever runs the real one. It appends to the file named by VELMORIN_FAKE_CALLS one
// record per start: "window=hidden" or "window=shown", then each argument on a line of its
// own, then an empty line; and it ends with the status in VELMORIN_FAKE_EXIT (0 if unset).
// windows.h first: the headers after it build on its types.
#include <windows.h>

#include <shellapi.h>

#include <cstdlib>
#include <string>

namespace {

std::string utf8Of(const wchar_t* w) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, w, -1, nullptr, 0, nullptr, nullptr);
  std::string s(static_cast<size_t>(n > 0 ? n - 1 : 0), '\0');
  if (n > 1) WideCharToMultiByte(CP_UTF8, 0, w, -1, s.data(), n, nullptr, nullptr);
  return s;
}

std::wstring env(const wchar_t* name) {
  wchar_t buf[32768];
  const DWORD n = GetEnvironmentVariableW(name, buf, 32768);
  return n > 0 && n < 32768 ? std::wstring(buf, n) : std::wstring();
}

}  // namespace

int main() {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  GetStartupInfoW(&startup);
  const bool hidden =
      (startup.dwFlags & STARTF_USESHOWWINDOW) != 0 && startup.wShowWindow == SW_HIDE;
  std::string record = hidden ? "window=hidden\n" : "window=shown\n";
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  for (int i = 1; argv != nullptr && i < argc; ++i) record += utf8Of(argv[i]) + "\n";
  record += "\n";

  const std::wstring calls = env(L"VELMORIN_FAKE_CALLS");
  if (!calls.empty()) {
    HANDLE f = CreateFileW(calls.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return 100;
    DWORD wrote = 0;
    WriteFile(f, record.data(), static_cast<DWORD>(record.size()), &wrote, nullptr);
    CloseHandle(f);
  }
  const std::wstring status = env(L"VELMORIN_FAKE_EXIT");
  return status.empty() ? 0 : _wtoi(status.c_str());
}
