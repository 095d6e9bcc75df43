/*
 * The Linux side of the file operations, built on plain system calls whose errno becomes an Error
 * naming the operation and the path. Reading, writing and appending all open through openRegular,
 * which looks at the descriptor it got, not at the path again, before any byte moves. Calls that a
 * signal interrupts are repeated, and short writes are continued until all data is out.
 */
#include "base/files.hpp"
#include "base/linux/regular_file.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <vector>

namespace velmorin::base {
namespace {

// ENOENT alone gets the errNotExist() identity, so callers can tell a missing file from other
// failures; the text has the same shape either way.
Error opError(std::string_view op, const std::string& path, int err) {
  std::string what(op);
  what += ' ';
  what += path;
  if (err == ENOENT) return notExistError(what + ": " + errnoText(err));
  return sysError(what, err);
}

// ENXIO is what open(2) gives for a socket, a FIFO without a reader (when writing) or a
// device without its driver; ELOOP under O_NOFOLLOW, for a link.
Error notRegular(std::string_view op, const std::string& path) {
  std::string what(op);
  what += ' ';
  what += path;
  what += ": ";
  return Error::wrap(what, errNotRegular());
}

class FdReader final : public FileReader {
 public:
  FdReader(Fd fd, std::string path) : fd_(std::move(fd)), path_(std::move(path)) {}

  // May return fewer bytes than `cap` before the end of the file; only 0 means the end.
  Result<size_t> read(char* buf, size_t cap) override {
    for (;;) {
      const ssize_t n = ::read(fd_.get(), buf, cap);
      if (n >= 0) return static_cast<size_t>(n);
      if (errno != EINTR) return fail(opError("read", path_, errno));
    }
  }

  Result<size_t> readAt(char* buf, size_t cap, uint64_t offset) override {
    // An offset beyond off_t would turn negative in the cast below. No file reaches that far, so
    // it counts as past the end.
    if (offset > static_cast<uint64_t>(std::numeric_limits<off_t>::max())) return size_t{0};
    for (;;) {
      // pread leaves the descriptor's position alone, so a read() afterwards goes on where the
      // last read() stopped.
      const ssize_t n = ::pread(fd_.get(), buf, cap, static_cast<off_t>(offset));
      if (n >= 0) return static_cast<size_t>(n);
      if (errno != EINTR) return fail(opError("read", path_, errno));
    }
  }

  Result<uint64_t> size() override {
    struct stat st {};
    if (::fstat(fd_.get(), &st) != 0) return fail(opError("stat", path_, errno));
    return static_cast<uint64_t>(st.st_size);
  }

 private:
  Fd fd_;
  std::string path_;
};

// Follows links, so a link to a folder counts as a folder.
bool isDir(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

// Opening never waits: with O_NONBLOCK an open(2) of a FIFO returns at once (for writing,
// without a reader, with ENXIO), and fstat on the descriptor then tells what was opened.
// On a regular file O_NONBLOCK changes nothing.
Result<Fd> openRegular(const std::string& path, int flags, mode_t mode, Links links,
                       std::string_view op) {
  const bool noFollow = links == Links::refuse;
  Fd fd(::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC | (noFollow ? O_NOFOLLOW : 0), mode));
  if (!fd.valid()) {
    // Kept at once, since building the error text may change errno.
    const int err = errno;
    if (err == ENXIO || (noFollow && err == ELOOP)) return fail(notRegular(op, path));
    return fail(opError(op, path, err));
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return fail(opError("stat", path, errno));
  if (S_ISREG(st.st_mode)) return fd;
  // A folder can be opened for reading, so it is refused here with the same reason that opening it
  // for writing gives.
  if (S_ISDIR(st.st_mode)) return fail(opError(op, path, EISDIR));
  return fail(notRegular(op, path));
}

Status makePrivate(const std::string& dir) {
  if (::chmod(dir.c_str(), 0700) != 0) return fail(opError("chmod", dir, errno));
  return {};
}

// Tries the folder itself first and climbs only on ENOENT. For "/a/b/c" where only "/a" exists,
// the first mkdir fails, the recursive call makes "/a/b", and the second mkdir then makes "c".
Status makeDirs(const std::string& dir) {
  if (dir.empty() || isDir(dir)) return {};
  if (::mkdir(dir.c_str(), 0755) == 0) return {};
  int err = errno;
  if (err == ENOENT) {
    std::string parent = dir;
    while (parent.size() > 1 && parent.back() == '/') parent.pop_back();
    const auto slash = parent.find_last_of('/');
    // Ends the recursion: "x" has no parent in its text, and the parent of "/x" is the root.
    if (slash != std::string::npos && slash > 0) {
      if (auto st = makeDirs(parent.substr(0, slash)); !st) return st;
      if (::mkdir(dir.c_str(), 0755) == 0) return {};
      err = errno;
    }
  }
  if (err == EEXIST && isDir(dir)) return {};  // made meanwhile by someone else
  // Something other than a folder holds the name, and "not a directory" says that better than
  // "file exists".
  if (err == EEXIST) err = ENOTDIR;
  return fail(opError("mkdir", dir, err));
}

Result<std::unique_ptr<FileReader>> openForReading(const std::string& path) {
  auto fd = openRegular(path, O_RDONLY, 0, Links::follow, "open");
  if (!fd) return std::unexpected(fd.error());
  return std::make_unique<FdReader>(std::move(*fd), path);
}

Status writeFile(const std::string& path, std::span<const std::string_view> pieces) {
  auto fd = openRegular(path, O_WRONLY | O_CREAT | O_TRUNC, 0644, Links::refuse, "open");
  if (!fd) return std::unexpected(fd.error());
  std::vector<iovec> iov;
  iov.reserve(pieces.size());
  for (const auto& p : pieces) {
    // Empty pieces must stay out: a writev of nothing but empty pieces returns 0, and the loop
    // below would never advance.
    if (!p.empty()) iov.push_back({const_cast<char*>(p.data()), p.size()});
  }
  size_t next = 0;
  while (next < iov.size()) {
    // One writev takes at most IOV_MAX pieces; a longer list goes out in several rounds.
    const int count = static_cast<int>(std::min<size_t>(iov.size() - next, IOV_MAX));
    ssize_t n = ::writev(fd->get(), &iov[next], count);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(opError("write", path, errno));
    }
    // Step past what was written; a short write resumes inside a piece.
    while (n > 0) {
      // With pieces of 5 and 4 bytes and n = 7, the first step uses up the 5 and moves on, the
      // second takes 2, and the next writev starts at the third byte of the second piece.
      auto& v = iov[next];
      const size_t step = std::min(static_cast<size_t>(n), v.iov_len);
      v.iov_base = static_cast<char*>(v.iov_base) + step;
      v.iov_len -= step;
      n -= static_cast<ssize_t>(step);
      if (v.iov_len == 0) ++next;
    }
  }
  // Some file systems report a failed write only at close, so its error counts as a failure of the
  // write.
  if (const int err = fd->close(); err != 0) return fail(opError("close", path, err));
  return {};
}

Status appendFile(const std::string& path, std::string_view data) {
  // O_APPEND places each write at the end the file has at that moment, also when others append to
  // it.
  auto fd = openRegular(path, O_WRONLY | O_CREAT | O_APPEND, 0644, Links::refuse, "open");
  if (!fd) return std::unexpected(fd.error());
  while (!data.empty()) {
    const ssize_t n = ::write(fd->get(), data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(opError("write", path, errno));
    }
    // After a short write the rest goes out in another call, so another writer's data may land in
    // between.
    data.remove_prefix(static_cast<size_t>(n));
  }
  if (const int err = fd->close(); err != 0) return fail(opError("close", path, err));
  return {};
}

Status renameReplace(const std::string& from, const std::string& to, std::string_view what) {
  if (::rename(from.c_str(), to.c_str()) == 0) return {};
  return fail(sysError(what, errno));
}

Status renameNoReplace(const std::string& from, const std::string& to) {
  const std::string what = "rename " + from + " " + to;
  // The kernel checks the name and renames in one step, so nobody can take `to` in between.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  int err = errno;
  // A file system without RENAME_NOREPLACE: a hard link takes the name only when it is free.
  if (err == EINVAL || err == ENOSYS) {
    // link fails with EEXIST when `to` is taken, which gives the same refusal as renameat2. Until
    // the unlink, the file has both names.
    if (::link(from.c_str(), to.c_str()) == 0) {
      if (::unlink(from.c_str()) == 0) return {};
      // Saved before the new name is taken back, as that call may overwrite errno.
      err = errno;
      ::unlink(to.c_str());
      return fail(sysError(what, err));
    }
    err = errno;
  }
  if (err == EEXIST) return fail(Error::wrap(what + ": ", errExists()));
  return fail(sysError(what, err));
}

Result<std::vector<std::string>> listNames(const std::string& dir) {
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return fail(opError("opendir", dir, errno));
  std::vector<std::string> names;
  for (;;) {
    // readdir returns null both at the end and on failure; only an errno that was cleared
    // beforehand tells them apart.
    errno = 0;
    const dirent* e = ::readdir(d);
    if (e == nullptr) break;
    const std::string_view name = e->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  // Read before closedir, which may change it.
  const int err = errno;
  ::closedir(d);
  if (err != 0) return fail(opError("readdir", dir, err));
  return names;
}

Status removeFile(const std::string& path) {
  if (::unlink(path.c_str()) == 0) return {};
  return fail(opError("remove", path, errno));
}

void removeIfRegular(const std::string& path) {
  struct stat st {};
  // lstat looks at a link itself, so a link to a regular file is not deleted.
  if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(path.c_str());
}

}  // namespace velmorin::base
