/*
 * Reads, writes and removes small files through descriptors that openRegular grants for regular
 * files only, refusing links. System errors are carried as errno values and turned into a message
 * with the path at the end.
 */
#include "shell/private_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/files.hpp"
#include "base/linux/regular_file.hpp"

namespace velmorin::shell {

Status writePrivateFile(const std::string& path, std::string_view text) {
  auto fd =
      base::openRegular(path, O_WRONLY | O_CREAT | O_TRUNC, 0600, base::Links::refuse, "write");
  if (!fd) return fail(fd.error());
  // The mode given to open counts only for a new file and is narrowed by the umask. An older file
  // with 0644 is brought to 0600 here, before any text goes in.
  int err = fchmod(fd->get(), 0600) == 0 ? 0 : errno;
  for (size_t done = 0; err == 0 && done < text.size();) {
    ssize_t n = ::write(fd->get(), text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A write that takes nothing counts as an I/O error, or the loop would never end.
    if (n <= 0)
      err = n < 0 ? errno : EIO;
    else
      done += static_cast<size_t>(n);
  }
  // Closing can report a late write error; an earlier error takes precedence.
  if (const int closed = fd->close(); closed != 0 && err == 0) err = closed;
  if (err != 0) return fail(sysError("write " + path, err));
  return {};
}

Result<std::string> readPrivateFile(const std::string& path) {
  auto fd = base::openRegular(path, O_RDONLY, 0, base::Links::refuse, "read");
  if (!fd) return fail(fd.error());
  std::string text;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(fd->get(), buf, sizeof buf);
    if (n > 0) {
      text.append(buf, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    const int err = n < 0 ? errno : 0;
    if (err != 0) return fail(sysError("read " + path, err));
    return text;
  }
}

void removePrivateFile(const std::string& path) { base::removeIfRegular(path); }

}  // namespace velmorin::shell
