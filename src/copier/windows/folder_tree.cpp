#include "copier/folder_tree.hpp"

#include <windows.h>

#include "base/paths.hpp"
#include "base/windows/wide.hpp"
#include "copier/fs.hpp"
#include "copier/windows/win_file.hpp"

// Windows has no folder-relative opening in its wide API: every folder on the way is
// checked by its whole path, once per run for each open path, and then reached by that path.
namespace velmorin::copier {

folderTree::~folderTree() = default;

Status folderTree::openRoot() {
  if (!open_.empty()) return {};
  auto wide = winfs::widePath("open", root_);
  if (!wide) return fail(std::move(wide.error()));
  DWORD attrs = GetFileAttributesW(wide->c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES && side_ == TempSide::target &&
      (GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND)) {
    // Deleted since the task was made: made again, as the user named it.
    if (auto st = makeDirs(root_); !st) return st;
    attrs = GetFileAttributesW(wide->c_str());
  }
  if (attrs == INVALID_FILE_ATTRIBUTES) return fail(pathError("open", root_, GetLastError()));
  if (!(attrs & FILE_ATTRIBUTE_DIRECTORY)) return fail(pathError("open", root_, ERROR_DIRECTORY));
  open_.push_back({std::string(), 0});
  return {};
}

Result<int> folderTree::walkTo(std::string_view rel, bool make) {
  if (auto st = openRoot(); !st) return fail(std::move(st.error()));
  size_t pos = 0;
  const size_t keep = sharedLevels(rel, pos);
  open_.resize(keep);
  std::string path;
  while (pos < rel.size()) {
    const size_t slash = rel.find('/', pos);
    const size_t end = slash == std::string_view::npos ? rel.size() : slash;
    const std::string_view upTo = rel.substr(0, end);
    base::joinPath(path, root_, upTo);
    auto wide = win::toWidePath(path);
    if (!wide) return fail(errorAt("open", upTo, ERROR_NO_UNICODE_TRANSLATION));
    if (make && !CreateDirectoryW(wide->c_str(), nullptr) &&
        GetLastError() != ERROR_ALREADY_EXISTS) {
      return fail(errorAt("mkdir", upTo, static_cast<int>(GetLastError())));
    }
    const winfs::Entry e = winfs::lookEntry(*wide);
    if (e.err != 0) return fail(errorAt(make ? "mkdir" : "open", upTo, static_cast<int>(e.err)));
    if (e.link) return fail(linkError());
    if (!e.isDir()) return fail(errorAt(make ? "mkdir" : "open", upTo, ERROR_DIRECTORY));
    open_.push_back({std::string(rel.substr(pos, end - pos)), 0});
    pos = end + 1;
  }
  return 0;
}

}  // namespace velmorin::copier
