#pragma once
// Files of the shell in the data folder (the single-instance files, the page handed to the
// browser): readable and writable by the user only (mode 0600 on Linux; on Windows an
// access list that names the user alone). Nothing in their place is waited on or
// followed: a FIFO, socket, device or link where one of them goes is refused at once, with
// its path named ("<op> <path>: not a regular file"), and never removed.
#include <string>
#include <string_view>

#include "base/error.hpp"

namespace velmorin::shell {

// Creates or truncates `path`, readable by the user only (whatever the umask or an older
// file's rights), and writes `text`. On failure the file may be left partly written.
Status writePrivateFile(const std::string& path, std::string_view text);

// The whole content of `path`; errors read "read <path>: <reason>".
Result<std::string> readPrivateFile(const std::string& path);

// Removes `path` when it is a regular file; anything else there was not written by the
// program and stays.
void removePrivateFile(const std::string& path);

}  // namespace velmorin::shell
