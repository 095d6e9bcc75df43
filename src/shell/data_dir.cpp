/*
 * Builds the data folder's path from the environment without creating it; a relative or empty
 * XDG_CONFIG_HOME is passed over for HOME.
 */
#include "shell/data_dir.hpp"

#include <cstdlib>

namespace velmorin::shell {

Result<std::string> dataDir() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg != nullptr && xdg[0] == '/') return std::string(xdg) + "/velmorin";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] != '\0') return std::string(home) + "/.config/velmorin";
  return fail("%AppData% is not defined");
}

}  // namespace velmorin::shell
