/*
 * Helps one program give way to the desktop program: it tells whether a display is named, finds
 * the executable in this program's own folder, and replaces the running process with it.
 */
#include "shell/desktop_handoff.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/autostart.hpp"

namespace velmorin::shell {

bool displayNamed() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    // A variable that is set but empty counts as not naming a display.
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

Result<std::string> desktopProgramBeside() {
  auto self = platform::executablePath();
  if (!self) return fail(self.error());
  auto path = (std::filesystem::path(*self).parent_path() / kDesktopProgram).string();
  if (::access(path.c_str(), X_OK) != 0) return fail(sysError(path, errno));
  return path;
}

// Returns only on failure, since a successful execv replaces the process. The program's path takes
// the place of argv[0]; the other arguments pass unchanged.
Error handOverTo(const std::string& program, int argc, char** argv) {
  std::vector<char*> args;
  args.push_back(const_cast<char*>(program.c_str()));
  for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
  args.push_back(nullptr);
  ::execv(program.c_str(), args.data());
  return sysError("start " + program, errno);
}

}  // namespace velmorin::shell
