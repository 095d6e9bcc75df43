#pragma once
// The working folder of an update holds the package between its check and its unpacking,
// and the script that later runs as the user; nobody else may be able to change them. It
// is new for each update, under a name nobody could have taken before, so nothing another
// user made in a shared temporary folder is ever used or in the way.
#include <filesystem>

#include "base/error.hpp"

namespace velmorin::updater {

// Makes `tempDir` when it is missing, then a new folder "velmorin-update-" and a random
// suffix in it that only this user can open (0700 where the system has modes), and
// returns its absolute path. On failure no working folder is left.
Result<std::filesystem::path> makeWorkingFolder(const std::filesystem::path& tempDir);

}  // namespace velmorin::updater
