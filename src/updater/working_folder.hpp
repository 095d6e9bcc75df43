#pragma once
// The working folder of an update holds the package between its check and its unpacking,
// and the script that later runs as the user; nobody else may be able to change them.
#include <filesystem>

#include "model/error.hpp"

namespace velmorin::updater {

// Creates `dir` (0755) with any missing parents and makes sure it is a real folder of
// this user that only this user can write to. On failure whatever it created stays.
Status makeWorkingFolder(const std::filesystem::path& dir);

}  // namespace velmorin::updater
