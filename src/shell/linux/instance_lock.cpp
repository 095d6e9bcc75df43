#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <utility>

#include "base/linux/regular_file.hpp"
#include "shell/instance.hpp"
#include "shell/instance_files.hpp"
#include "shell/private_file.hpp"

namespace velmorin::shell {

Result<std::optional<InstanceLock>> InstanceLock::Acquire(const std::string& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return fail("create " + dir + ": " + ec.message());
  std::string path = dir + "/" + std::string(kLockFile);
  auto opened = base::openRegular(path, O_RDWR | O_CREAT, 0600, base::Links::refuse, "open");
  if (!opened) return fail(opened.error());
  base::Fd fd = std::move(*opened);
  while (flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    int err = errno;
    if (err == EINTR) continue;
    if (err == EWOULDBLOCK) return std::optional<InstanceLock>();
    return fail(sysError("lock " + path, err));
  }
  // A file left by an instance that crashed names a dead server; a later start reads
  // only what this instance publishes. Anything else there waits for Publish's rename.
  removePrivateFile(dir + "/" + std::string(kInfoFile));
  return std::optional<InstanceLock>(InstanceLock(fd.release(), dir));
}

InstanceLock::InstanceLock(InstanceLock&& other) noexcept
    : file_(std::exchange(other.file_, -1)),
      dir_(std::move(other.dir_)),
      published_(std::exchange(other.published_, false)) {}

InstanceLock::~InstanceLock() {
  if (file_ < 0) return;
  // The token is of no use once the server is gone; the file should not outlive it.
  if (published_) removePrivateFile(dir_ + "/" + std::string(kInfoFile));
  ::close(static_cast<int>(file_));
}

}  // namespace velmorin::shell
