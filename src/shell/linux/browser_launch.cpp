/*
 * Opens a file in the user's browser by starting xdg-open detached, with the path given as a file
 * URL.
 */
#include "shell/browser_launch.hpp"

#include "platform/process.hpp"
#include "shell/page_opener.hpp"

namespace velmorin::shell {

Status showFileInBrowser(const std::string& path) {
  return platform::spawnDetached({"xdg-open", fileUrl(path)});
}

}  // namespace velmorin::shell
