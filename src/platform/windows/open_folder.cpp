#include "platform/open_folder.hpp"

#include <windows.h>

#include <objbase.h>
#include <shellapi.h>

#include <cstdint>
#include <string>

#include "base/windows/wide.hpp"
#include "platform/windows/shell_open.hpp"

namespace velmorin::platform {

Status openFolderWith(std::string_view path, ShellExecuteFunc shellExecute) {
  auto wide = win::toWide(path);
  if (!wide) return fail(Error::wrap("open folder: ", wide.error()));
  // The bare path, never the long-path prefix: the shell and Explorer do not read it.
  const auto code = reinterpret_cast<std::intptr_t>(
      shellExecute(nullptr, L"open", wide->c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  if (code > 32) return {};
  return fail("open folder: shell error " + std::to_string(code));
}

Status OpenFolder(std::string_view path) {
  // The shell may hand the verb to an extension that needs COM on the calling thread; a
  // thread that has COM already (in either model) keeps it as it is.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  auto opened = openFolderWith(path, ShellExecuteW);
  if (SUCCEEDED(com)) CoUninitialize();
  return opened;
}

}  // namespace velmorin::platform
