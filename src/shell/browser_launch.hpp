#pragma once
// Hands a local page file to the user's browser: xdg-open on Linux (started without a
// shell), the file's registered program through ShellExecuteW on Windows.
#include <string>

#include "base/error.hpp"

namespace velmorin::shell {

// Returns once the browser has been asked; fails when it cannot be started.
Status showFileInBrowser(const std::string& path);

}  // namespace velmorin::shell
