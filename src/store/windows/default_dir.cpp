// The data folder on Windows: %AppData%\velmorin, read as UTF-16 so that a user name outside
// the ANSI code page (a Chinese one, say) comes through whole. Compiled only for Windows.
#include <string>

#include "base/files.hpp"
#include "base/paths.hpp"
#include "base/windows/wide.hpp"
#include "store/store.hpp"

namespace velmorin::store {

Result<std::string> DefaultDir() {
  std::wstring value(MAX_PATH, L'\0');
  for (;;) {
    const DWORD got =
        GetEnvironmentVariableW(L"AppData", value.data(), static_cast<DWORD>(value.size()));
    if (got == 0) return fail("%AppData% is not defined");  // missing or empty
    if (got < value.size()) {
      value.resize(got);
      break;
    }
    value.resize(got);  // too small: got is the size needed, with its terminator
  }
  return base::joinPath(win::toUtf8(value), "velmorin");
}

}  // namespace velmorin::store
