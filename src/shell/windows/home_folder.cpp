#include "shell/home_folder.hpp"

#include <windows.h>

#include "base/windows/wide.hpp"

namespace velmorin::shell {

std::string homeFolder() {
  // The wide variable: the narrow one is in the ANSI code page.
  wchar_t buf[MAX_PATH * 4];
  const DWORD n = GetEnvironmentVariableW(L"USERPROFILE", buf, MAX_PATH * 4);
  if (n == 0 || n >= MAX_PATH * 4) return "";
  return win::toUtf8(std::wstring_view(buf, n));
}

}  // namespace velmorin::shell
