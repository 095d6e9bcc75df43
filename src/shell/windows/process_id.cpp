/*
 * Returns the calling process's id, converted from the system's unsigned DWORD.
 */
#include "shell/process_id.hpp"

#include <windows.h>

namespace velmorin::shell {

long currentProcessId() { return static_cast<long>(GetCurrentProcessId()); }

}  // namespace velmorin::shell
