#include "bridge/folder_reader.hpp"

#include <filesystem>
#include <string>
#include <system_error>

namespace velmorin::bridge {

namespace fs = std::filesystem;

bool isAbsoluteFolderPath(std::string_view path) { return path.starts_with('/'); }

Status readFolder(std::string_view path, FolderListing& out) {
  std::error_code ec;
  fs::directory_iterator it(fs::path(std::string(path)), ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    // Through links: a link counts as what it points to, a dangling one as nothing.
    std::error_code statusError;
    const auto status = it->status(statusError);
    if (statusError) continue;
    if (fs::is_directory(status)) out.dirs.push_back(it->path().filename().string());
    if (fs::is_regular_file(status)) out.files.push_back(it->path().filename().string());
  }
  if (ec) return fail("list folder: " + ec.message());
  return {};
}

}  // namespace velmorin::bridge
