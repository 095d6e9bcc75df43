#pragma once
// The number of files and sockets the program may hold open. On Linux a process starts
// with a soft limit (often 1,024) below the hard one its user is allowed; the program
// raises the soft limit to the hard one at start, so that the copies and the bridge's
// connections have room side by side. Windows has no such limit for sockets and files
// opened through its own calls: nothing is done there.
#include "base/error.hpp"

namespace velmorin::shell {

// On failure the limit stays as it was.
Status raiseDescriptorLimit();

}  // namespace velmorin::shell
