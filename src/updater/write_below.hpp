#pragma once
// Writing below one folder without ever leaving it. The folder and the path leading to it
// are trusted and created when missing; below it no symbolic link (or other redirection)
// is ever followed, and a file is replaced by a new one, never written through whatever
// stood at its name, so an existing link, hard or symbolic, cannot carry bytes outside.
#include <filesystem>
#include <functional>
#include <string_view>

#include "model/error.hpp"

namespace velmorin::updater {

// Gives the next piece of a file's contents; an empty piece ends the file.
using PieceReader = std::function<Result<std::string_view>()>;

// `rel` is a cleaned path below `root` in the host's separators ("" is root itself), as
// entryPathBelow gives it.

// Creates root and the folders of rel that are missing (0755). On failure the folders
// made so far stay.
Status makeDirsBelow(const std::filesystem::path& root, std::string_view rel);

// Creates the missing folders above rel, then a new file at rel (0666, 0777 when
// `executable`) that replaces any file there, filled from `read`. On failure the folders
// made so far stay, and so does the part of the file already written.
Status writeFileBelow(const std::filesystem::path& root, std::string_view rel, bool executable,
                      const PieceReader& read);

}  // namespace velmorin::updater
