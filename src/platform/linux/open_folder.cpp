#include "platform/open_folder.hpp"

#include <string>

#include "platform/process.hpp"

namespace velmorin::platform {

// Detached: the desktop's opener may stay for as long as the file manager it starts.
Status OpenFolder(std::string_view path) { return spawnDetached({"xdg-open", std::string(path)}); }

}  // namespace velmorin::platform
