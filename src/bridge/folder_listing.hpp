#pragma once
// One folder's contents for the page's own pickers in browser mode: the names of its
// sub-folders and of its files, each list in byte order. Links count as what they point
// to; entries of other kinds (sockets, dangling links) are left out.
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"

namespace velmorin::bridge {

struct FolderListing {
  std::string path;
  std::vector<std::string> dirs;
  std::vector<std::string> files;
};

// `path` must be absolute and free of NUL (else the texts of shell/texts.hpp). Fails with
// the system's reason when the folder cannot be read.
Result<FolderListing> listFolder(std::string_view path);

}  // namespace velmorin::bridge
