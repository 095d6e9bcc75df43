#pragma once
// Showing a folder in the system's file manager. The call returns once the file manager has
// been asked; whether it shows the folder is its own business, and nothing waits for it.
// Linux: "xdg-open" found on PATH, started detached with the path as its one argument,
// never through a shell.
// Windows: the shell's "open" on the folder (ShellExecuteW), the path in UTF-16.
#include <string_view>

#include "base/error.hpp"

namespace velmorin::platform {

// Fails, naming the program or the shell's code, when the file manager could not be asked;
// nothing is left running then. The caller checks that the folder exists.
Status OpenFolder(std::string_view path);

}  // namespace velmorin::platform
