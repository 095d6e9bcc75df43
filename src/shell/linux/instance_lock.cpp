#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <utility>

#include "shell/instance.hpp"
#include "shell/instance_files.hpp"
#include "shell/linux/regular_file.hpp"
#include "shell/private_file.hpp"

namespace velmorin::shell {

Result<std::optional<InstanceLock>> InstanceLock::Acquire(const std::string& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return fail("create " + dir + ": " + ec.message());
  std::string path = dir + "/" + std::string(kLockFile);
  auto opened = openRegularFile(path, O_RDWR | O_CREAT, "open");
  if (!opened) return fail(opened.error());
  const int fd = *opened;
  while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int err = errno;
    if (err == EINTR) continue;
    ::close(fd);
    if (err == EWOULDBLOCK) return std::optional<InstanceLock>();
    return fail(sysError("lock " + path, err));
  }
  // A file left by an instance that crashed names a dead server; a later start reads
  // only what this instance publishes. Anything else there waits for Publish's rename.
  removePrivateFile(dir + "/" + std::string(kInfoFile));
  return std::optional<InstanceLock>(InstanceLock(fd, dir));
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

Status InstanceLock::Publish(const InstanceInfo& info) {
  std::string path = dir_ + "/" + std::string(kInfoFile);
  std::string tmp = path + ".tmp";
  if (auto s = writePrivateFile(tmp, encodeInstanceInfo(info)); !s) {
    removePrivateFile(tmp);
    return s;
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    int err = errno;
    removePrivateFile(tmp);
    return fail(sysError("write " + path, err));
  }
  published_ = true;
  return {};
}

}  // namespace velmorin::shell
