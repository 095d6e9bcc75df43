#pragma once
// Opening the shell's private files on Linux without waiting on or following what is there.
#include <string>
#include <string_view>

#include "model/error.hpp"

namespace velmorin::shell {

// open(2) of `path` with `flags` (O_CREAT makes mode 0600) that neither waits nor follows a
// link; the descriptor is returned only when it is open on a regular file, and nothing is
// left open otherwise. Errors read "<op> <path>: <reason>".
Result<int> openRegularFile(const std::string& path, int flags, std::string_view op);

}  // namespace velmorin::shell
