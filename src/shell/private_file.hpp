#pragma once
// Files that hold the bridge's token: readable and writable by the user only.
#include <string>
#include <string_view>

#include "model/error.hpp"

namespace velmorin::shell {

// Creates or truncates `path` with mode 0600 (whatever the umask or an older file's mode)
// and writes `text`. On failure the file may be left partly written.
Status writePrivateFile(const std::string& path, std::string_view text);

}  // namespace velmorin::shell
