#pragma once
// The App's own path policy on top of the lexical rules of base/paths.hpp: which folder
// names task creation refuses because Windows cannot hold them, the drive a folder task
// named after its source stands for, and paths resolved through links. Only resolvedPath
// asks the file system.
#include <optional>
#include <string>
#include <string_view>

namespace velmorin::app {

// Windows rules: the first element after the volume of a cleaned path that Windows' own
// name rules refuse (copier::windowsHoldsName); nothing when every element passes.
std::optional<std::string> windowsRefusedElement(std::string_view cleaned);

// Windows rules: the drive letter in upper case when a cleaned path is a drive's root
// ("d:\" gives 'D'); '\0' for any other path.
char windowsDriveRoot(std::string_view cleaned);

// The host's rules (linux/host_paths.cpp, windows/host_paths.cpp).
// The first element of a cleaned path that the host cannot give a file or folder through
// the long-path prefix (Windows' name rules); nothing on Linux, which holds any name.
std::optional<std::string> refusedElement(std::string_view cleaned);

// A cleaned absolute path with its longest existing prefix resolved through links
// (realpath(3); on Windows the handle's final path) and the rest, which does not exist yet,
// appended as written. The path itself when even the root cannot be resolved.
std::string resolvedPath(std::string_view cleaned);

}  // namespace velmorin::app
