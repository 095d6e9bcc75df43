/*
 * Takes the home folder from HOME, giving an empty string when it is unset.
 */
#include "shell/home_folder.hpp"

#include <cstdlib>

namespace velmorin::shell {

std::string homeFolder() {
  const char* home = std::getenv("HOME");
  return home != nullptr ? home : "";
}

}  // namespace velmorin::shell
