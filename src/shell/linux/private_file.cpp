/*
 * Writes, reads and removes files that only the user may access. Writing and reading both go
 * through openRegularFile, which checks the type on the open descriptor, so what was checked is
 * what gets used. The caller owns the descriptor it returns.
 */
#include "shell/linux/regular_file.hpp"
#include "shell/private_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace velmorin::shell {

Result<int> openRegularFile(const std::string& path, int flags, std::string_view op) {
  const std::string what = std::string(op) + " " + path;
  // O_NONBLOCK: an open of a FIFO returns at once instead of waiting for the other end (for
  // writing, without a reader, with ENXIO, as for a socket). It changes nothing on a
  // regular file.
  const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    const int err = errno;
    // O_NOFOLLOW makes a link at the end of the path fail with ELOOP; it reads the same as the
    // type check's refusal below.
    if (err == ENXIO || err == ELOOP) return fail(what + ": not a regular file");
    return fail(sysError(what, err));
  }
  struct stat st {};
  // The error is kept now because the close below may overwrite errno.
  const int err = ::fstat(fd, &st) == 0 ? 0 : errno;
  if (err == 0 && S_ISREG(st.st_mode)) return fd;
  ::close(fd);
  if (err != 0) return fail(sysError(what, err));
  // A directory can be opened for reading and so gets here, while opening it for writing already
  // fails with EISDIR; both report the same reason.
  if (S_ISDIR(st.st_mode)) return fail(sysError(what, EISDIR));
  return fail(what + ": not a regular file");
}

Status writePrivateFile(const std::string& path, std::string_view text) {
  auto fd = openRegularFile(path, O_WRONLY | O_CREAT | O_TRUNC, "write");
  if (!fd) return fail(fd.error());
  // The mode given to open counts only for a new file, so an older file's rights are narrowed
  // here, before any text is written.
  int err = fchmod(*fd, 0600) == 0 ? 0 : errno;
  for (size_t done = 0; err == 0 && done < text.size();) {
    ssize_t n = ::write(*fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A write that takes nothing becomes EIO, so the loop cannot spin without progress.
    if (n <= 0) err = n < 0 ? errno : EIO;
    else done += static_cast<size_t>(n);
  }
  // Closing can report a late write error; an earlier error is kept over it.
  if (::close(*fd) != 0 && err == 0) err = errno;
  if (err != 0) return fail(sysError("write " + path, err));
  return {};
}

Result<std::string> readPrivateFile(const std::string& path) {
  auto fd = openRegularFile(path, O_RDONLY, "read");
  if (!fd) return fail(fd.error());
  std::string text;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(*fd, buf, sizeof buf);
    if (n > 0) {
      text.append(buf, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    const int err = n < 0 ? errno : 0;
    ::close(*fd);
    if (err != 0) return fail(sysError("read " + path, err));
    return text;
  }
}

void removePrivateFile(const std::string& path) {
  struct stat st {};
  // lstat looks at a link itself, not its target, so a link to a regular file stays.
  if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(path.c_str());
}

}  // namespace velmorin::shell
