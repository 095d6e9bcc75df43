#include <cstdlib>

#include "base/files.hpp"
#include "base/paths.hpp"
#include "store/store.hpp"

namespace velmorin::store {

// The XDG base directory rules: $XDG_CONFIG_HOME when it names an absolute path, else
// ~/.config. A relative value is ignored as that specification asks.
Result<std::string> DefaultDir() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg != nullptr && xdg[0] == '/') return base::joinPath(xdg, "velmorin");
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] != '\0')
    return base::joinPath(base::joinPath(home, ".config"), "velmorin");
  return fail("%AppData% is not defined");
}

}  // namespace velmorin::store
