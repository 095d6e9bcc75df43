#pragma once
// The XDG autostart entry: a desktop entry file that the desktop session reads at sign-in.
// Its Exec value survives any character in the executable's path: the path is quoted,
// the characters special inside quotes are escaped, and the result escaped as a string.
#include <filesystem>
#include <string>
#include <string_view>

#include "base/error.hpp"

namespace velmorin::platform::xdg {

// The Exec= value that runs `executable` with no arguments.
std::string desktopExec(std::string_view executable);

// The whole entry for an application called `name`.
std::string autostartEntry(std::string_view name, std::string_view executable);

// $XDG_CONFIG_HOME/autostart, or $HOME/.config/autostart when XDG_CONFIG_HOME is unset or
// not absolute (the rule the session's reader follows too); an error when neither is set.
Result<std::filesystem::path> autostartDir();

}  // namespace velmorin::platform::xdg
