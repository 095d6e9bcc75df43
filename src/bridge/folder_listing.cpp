#include "bridge/folder_listing.hpp"

#include <algorithm>

#include "bridge/folder_reader.hpp"
#include "bridge/texts.hpp"

namespace velmorin::bridge {

Result<FolderListing> listFolder(std::string_view path) {
  // The system would see the path only up to a NUL.
  if (path.find('\0') != std::string_view::npos) return fail(std::string(texts::PathHasNul));
  if (!isAbsoluteFolderPath(path)) return fail(std::string(texts::NotAbsolute));
  FolderListing out;
  out.path = path;
  if (auto s = readFolder(path, out); !s) return fail(s.error());
  // std::string compares as unsigned bytes, which is the order asked for.
  std::sort(out.dirs.begin(), out.dirs.end());
  std::sort(out.files.begin(), out.files.end());
  return out;
}

}  // namespace velmorin::bridge
