#include "shell/windows/own_console.hpp"

#include <windows.h>

namespace velmorin::shell::windows {

bool releaseOwnConsole() {
  DWORD ids[2];
  // 0 without a console; 2 or more when another process shares it.
  if (GetConsoleProcessList(ids, 2) != 1) return false;
  return FreeConsole() != 0;
}

}  // namespace velmorin::shell::windows
