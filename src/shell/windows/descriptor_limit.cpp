#include "shell/descriptor_limit.hpp"

namespace velmorin::shell {

// Handles of sockets and files have no per-process soft limit to raise.
Status raiseDescriptorLimit() { return {}; }

}  // namespace velmorin::shell
