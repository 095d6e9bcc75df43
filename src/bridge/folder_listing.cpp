#include "bridge/folder_listing.hpp"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "bridge/texts.hpp"

namespace velmorin::bridge {

namespace fs = std::filesystem;

namespace {

// Paths are UTF-8 inside the program; a path made from a narrow string would be read in
// the ANSI code page on Windows.
fs::path fromUtf8(std::string_view s) { return fs::path(std::u8string(s.begin(), s.end())); }

std::string toUtf8(const fs::path& p) {
  auto s = p.u8string();
  return std::string(s.begin(), s.end());
}

}  // namespace

Result<FolderListing> listFolder(std::string_view path) {
  // The system would see the path only up to a NUL.
  if (path.find('\0') != std::string_view::npos) return fail(std::string(texts::PathHasNul));
  const fs::path dir = fromUtf8(path);
  if (!dir.is_absolute()) return fail(std::string(texts::NotAbsolute));
  FolderListing out;
  out.path = path;
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    // Through links: a link counts as what it points to, a dangling one as nothing.
    std::error_code statusError;
    const auto status = it->status(statusError);
    if (statusError) continue;
    if (fs::is_directory(status)) out.dirs.push_back(toUtf8(it->path().filename()));
    if (fs::is_regular_file(status)) out.files.push_back(toUtf8(it->path().filename()));
  }
  if (ec) return fail("list folder: " + ec.message());
  // std::string compares as unsigned bytes, which is the order asked for.
  std::sort(out.dirs.begin(), out.dirs.end());
  std::sort(out.files.begin(), out.files.end());
  return out;
}

}  // namespace velmorin::bridge
