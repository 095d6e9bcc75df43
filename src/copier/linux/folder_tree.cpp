#include "copier/folder_tree.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "copier/fs.hpp"

namespace velmorin::copier {
namespace {

constexpr int kDirFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Whether name in dir is a symbolic link (looked at only after an open failed, to tell a
// link from a file standing where a folder belongs).
bool isLink(int dir, const std::string& name) {
  struct stat st {};
  return ::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

}  // namespace

folderTree::~folderTree() {
  for (const auto& l : open_) ::close(l.fd);
}

Status folderTree::openRoot() {
  if (!open_.empty()) return {};
  int fd = ::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT && side_ == TempSide::target) {
    // Deleted since the task was made: made again, as the user named it.
    if (auto st = makeDirs(root_); !st) return st;
    fd = ::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }
  if (fd < 0) return fail(pathError("open", root_, errno));
  open_.push_back({std::string(), fd});
  return {};
}

Result<int> folderTree::walkTo(std::string_view rel, bool make) {
  if (auto st = openRoot(); !st) return fail(std::move(st.error()));
  size_t pos = 0;
  const size_t keep = sharedLevels(rel, pos);
  while (open_.size() > keep) {
    ::close(open_.back().fd);
    open_.pop_back();
  }
  while (pos < rel.size()) {
    const size_t slash = rel.find('/', pos);
    const size_t end = slash == std::string_view::npos ? rel.size() : slash;
    std::string name(rel.substr(pos, end - pos));
    const int parent = open_.back().fd;
    if (make) {
      if (::mkdirat(parent, name.c_str(), 0755) == 0) {
        made_.emplace(rel.substr(0, end));
      } else if (errno != EEXIST) {
        return fail(errorAt("mkdir", rel.substr(0, end), errno));
      }
    }
    const int fd = ::openat(parent, name.c_str(), kDirFlags);
    if (fd < 0) {
      const int err = errno;
      if ((err == ELOOP || err == ENOTDIR) && isLink(parent, name)) return fail(linkError());
      return fail(errorAt(make ? "mkdir" : "open", rel.substr(0, end),
                          make && err == ELOOP ? ENOTDIR : err));
    }
    open_.push_back({std::move(name), fd});
    pos = end + 1;
  }
  return open_.back().fd;
}

}  // namespace velmorin::copier
