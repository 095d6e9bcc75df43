#pragma once
// The user's home folder, where the page's pickers start: $HOME on Linux, the profile
// folder (%USERPROFILE%) on Windows. "" when the system names none.
#include <string>

namespace velmorin::shell {

std::string homeFolder();

}  // namespace velmorin::shell
