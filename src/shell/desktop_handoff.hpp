#pragma once
// The program comes as two files: `velmorin`, which serves the page to the system browser,
// and the desktop program beside it, which also holds the window. A start that wants a
// window is handed from the first to the second, so that browser mode never loads the
// window's libraries (WebKitGTK and some 950 others: about 40 MiB resident at idle).
#include <string>
#include <string_view>

#include "base/error.hpp"

namespace velmorin::shell {

inline constexpr std::string_view kDesktopProgram = "velmorin-desktop";

// True when the environment names a display to open a window on (X11 or Wayland).
bool displayNamed();

// The desktop program in this executable's folder; fails when there is none (a build
// without the window), naming the path looked at.
Result<std::string> desktopProgramBeside();

// Replaces this process by `program`, given this process's arguments `argv` (argv[0]
// excluded). Returns only when it could not, with the reason.
Error handOverTo(const std::string& program, int argc, char** argv);

}  // namespace velmorin::shell
