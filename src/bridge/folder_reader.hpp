#pragma once
// The system's side of a folder listing: the names of one folder's sub-folders and files,
// unsorted, each counted as what it points to when it is a link. Linux reads the folder
// with the POSIX view of std::filesystem; Windows with the wide API, and lists the drives
// for the root above them.
#include <string_view>

#include "base/error.hpp"
#include "bridge/folder_listing.hpp"

namespace velmorin::bridge {

// True when `path` names a folder without reference to a current folder or drive.
bool isAbsoluteFolderPath(std::string_view path);

// Fills `out.dirs` and `out.files`; fails with "list folder: " and the system's reason.
// `path` is absolute and free of NUL.
Status readFolder(std::string_view path, FolderListing& out);

}  // namespace velmorin::bridge
