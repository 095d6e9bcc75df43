#pragma once
// Where the program keeps its data: $XDG_CONFIG_HOME/velmorin when that variable names an
// absolute path, else $HOME/.config/velmorin; neither: "%AppData% is not defined".
#include <string>

#include "model/error.hpp"

namespace velmorin::shell {

Result<std::string> dataDir();

}  // namespace velmorin::shell
