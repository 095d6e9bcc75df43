/*
 * Gives the process identifier from getpid, converted to the long that the shared header declares.
 */
#include "shell/process_id.hpp"

#include <unistd.h>

namespace velmorin::shell {

long currentProcessId() { return static_cast<long>(::getpid()); }

}  // namespace velmorin::shell
