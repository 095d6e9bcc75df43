#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "base/linux/fd.hpp"
#include "base/text.hpp"
#include "copier/fs.hpp"
#include "copier/linux/held_temp.hpp"

namespace velmorin::copier {
namespace linuxfs {
namespace {

// Whether name in dir is still the file open as fd (not removed or replaced meanwhile).
bool stillNamed(int dir, const char* name, int fd) {
  struct stat named {
  }, open{};
  return ::fstatat(dir, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(fd, &open) == 0 &&
         named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

}  // namespace

int removeLeftoverAt(int dir, const char* name, TempSide side) {
  // A copy's temporary is writable by its owner while written, and has the source's bits
  // once complete: one of the two opens reaches it without any rights beyond the owner's.
  constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  base::Fd fd{::openat(dir, name, O_WRONLY | kFlags)};
  if (!fd.valid() && (errno == EACCES || errno == EISDIR))
    fd.reset(::openat(dir, name, O_RDONLY | kFlags));
  if (fd.get() < 0) {
    if (errno == ENOENT) return 0;
    // A link is no one's temporary, and flock cannot be taken on it: on the target side it
    // goes as it is; the source side is the user's.
    if (errno == ELOOP) {
      if (side == TempSide::source) return EEXIST;
      return ::unlinkat(dir, name, 0) == 0 || errno == ENOENT ? 0 : errno;
    }
    return errno;
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return errno;
  if (!S_ISREG(st.st_mode)) return EEXIST;
  if (side == TempSide::source && (st.st_mode & 07777) != kTempMode) return EEXIST;
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return errno == EWOULDBLOCK ? EBUSY : errno;
  // Held now: the name is removed only if it still names this very file.
  if (!stillNamed(dir, name, fd.get())) return EBUSY;
  return ::unlinkat(dir, name, 0) == 0 || errno == ENOENT ? 0 : errno;
}

int createHeldTemp(int dir, const char* name, TempSide side) {
  constexpr int kFlags = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  for (int attempt = 0; attempt < 2; ++attempt) {
    int fd = ::openat(dir, name, kFlags, kTempMode);
    if (fd < 0) {
      if (errno != EEXIST) return -1;
      if (attempt > 0) break;  // made again by another writer since the leftover went
      if (const int err = removeLeftoverAt(dir, name, side); err != 0) {
        errno = err;
        return -1;
      }
      continue;
    }
    // Between the create and the lock another writer may have taken this file for a leftover
    // and removed it: then the name is not this file's any more and the copy must not go on.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && stillNamed(dir, name, fd)) return fd;
    ::close(fd);
    errno = EBUSY;
    return -1;
  }
  errno = EBUSY;
  return -1;
}

}  // namespace linuxfs

bool removeLeftover(const std::string& path, TempSide side) {
  if (base::hasNul(path)) return false;
  return linuxfs::removeLeftoverAt(AT_FDCWD, path.c_str(), side) == 0;
}

namespace {

// Walks the folder open as dir; closes it.
size_t removeBelow(int dir, TempSide side) {
  DIR* d = ::fdopendir(dir);
  if (d == nullptr) {
    ::close(dir);
    return 0;
  }
  size_t removed = 0;
  std::vector<std::string> folders;
  while (const dirent* e = ::readdir(d)) {
    const std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    if (e->d_type == DT_DIR) {
      folders.emplace_back(name);
    } else if (isTempName(name)) {
      if (linuxfs::removeLeftoverAt(::dirfd(d), e->d_name, side) == 0) ++removed;
    } else if (e->d_type == DT_UNKNOWN) {
      struct stat st {};
      if (::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) {
        folders.emplace_back(name);
      }
    }
  }
  for (const auto& f : folders) {
    const int child =
        ::openat(::dirfd(d), f.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (child >= 0) removed += removeBelow(child, side);
  }
  ::closedir(d);
  return removed;
}

}  // namespace

size_t removeLeftoversBelow(const std::string& root, TempSide side) {
  if (base::hasNul(root)) return 0;
  const int dir = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  return dir < 0 ? 0 : removeBelow(dir, side);
}

}  // namespace velmorin::copier
