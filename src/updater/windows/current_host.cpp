/*
 * Describes the running process for the updater: its version, executable path, process id,
 * temporary folder and the function that spawns detached processes.
 */
#include <windows.h>

#include "platform/process.hpp"
#include "updater/apply.hpp"

namespace velmorin::updater {

Result<Host> currentHost(std::string_view version) {
  Host host;
  host.version = version;
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) {
      const std::error_code ec(static_cast<int>(::GetLastError()), std::system_category());
      return fail(Error("executable path: " + ec.message()));
    }
    // A path that does not fit is cut and n equals the buffer size, so only a smaller n is
    // complete; otherwise 260 grows to 520 and so on.
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);
  }
  host.executable = path;
  host.pid = ::GetCurrentProcessId();
  std::error_code ec;
  host.tempDir = std::filesystem::temp_directory_path(ec);
  if (ec) return fail(Error("temporary folder: " + ec.message()));
  host.spawn = &platform::spawnDetached;
  return host;
}

}  // namespace velmorin::updater
