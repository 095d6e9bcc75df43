#include "shell/browser_launch.hpp"

#include <windows.h>
// shellapi.h needs the types of windows.h.
#include <shellapi.h>

#include "base/windows/wide.hpp"

namespace velmorin::shell {

Status showFileInBrowser(const std::string& path) {
  // The plain path, not the \\?\ form: it goes to another program, which may not take it.
  auto wide = win::toWide(path);
  if (!wide) return fail(wide.error());
  for (auto& c : *wide) {
    if (c == L'/') c = L'\\';
  }
  // ShellExecuteW reports success as a value above 32.
  const auto started = reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, L"open", wide->c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  if (started <= 32) return fail(win::winError("ShellExecuteW", GetLastError()));
  return {};
}

}  // namespace velmorin::shell
