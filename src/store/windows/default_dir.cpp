// The data folder on Windows: %AppData%\velmorin. Compiled only for Windows.
#include <windows.h>

#include "store/files.hpp"
#include "store/store.hpp"

namespace velmorin::store {

Result<std::string> DefaultDir() {
  const DWORD need = GetEnvironmentVariableW(L"AppData", nullptr, 0);
  if (need <= 1) return fail("%AppData% is not defined");
  std::wstring w(need, L'\0');
  const DWORD got = GetEnvironmentVariableW(L"AppData", w.data(), need);
  if (got == 0 || got >= need) return fail("%AppData% is not defined");
  w.resize(got);
  const int len = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string dir(static_cast<size_t>(len), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), dir.data(), len, nullptr, nullptr);
  return joinPath(dir, "velmorin");
}

}  // namespace velmorin::store
