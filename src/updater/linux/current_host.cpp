/*
 * Gathers what an update needs to know about the running program: its real path through the
 * kernel's link, its process id, a temporary folder and the function that starts processes.
 */
#include <unistd.h>

#include "platform/process.hpp"
#include "updater/apply.hpp"

namespace velmorin::updater {

Result<Host> currentHost(std::string_view version) {
  Host host;
  host.version = version;
  std::error_code ec;
  host.executable = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return fail(Error("executable path: " + ec.message()));
  host.pid = ::getpid();
  host.tempDir = std::filesystem::temp_directory_path(ec);
  if (ec) return fail(Error("temporary folder: " + ec.message()));
  host.spawn = &platform::spawnDetached;
  return host;
}

}  // namespace velmorin::updater
