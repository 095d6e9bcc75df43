#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <utility>

#include "shell/instance.hpp"
#include "shell/instance_files.hpp"
#include "shell/private_file.hpp"

namespace velmorin::shell {

Result<std::optional<InstanceLock>> InstanceLock::Acquire(const std::string& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return fail("create " + dir + ": " + ec.message());
  std::string path = dir + "/" + std::string(kLockFile);
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return fail(sysError("open " + path, errno));
  while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int err = errno;
    if (err == EINTR) continue;
    ::close(fd);
    if (err == EWOULDBLOCK) return std::optional<InstanceLock>();
    return fail(sysError("lock " + path, err));
  }
  // A file left by an instance that crashed names a dead server; a later start reads
  // only what this instance publishes.
  ::unlink((dir + "/" + std::string(kInfoFile)).c_str());
  return std::optional<InstanceLock>(InstanceLock(fd, dir));
}

InstanceLock::InstanceLock(InstanceLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      dir_(std::move(other.dir_)),
      published_(std::exchange(other.published_, false)) {}

InstanceLock::~InstanceLock() {
  if (fd_ < 0) return;
  // The token is of no use once the server is gone; the file should not outlive it.
  if (published_) ::unlink((dir_ + "/" + std::string(kInfoFile)).c_str());
  ::close(fd_);
}

Status InstanceLock::Publish(const InstanceInfo& info) {
  std::string path = dir_ + "/" + std::string(kInfoFile);
  std::string tmp = path + ".tmp";
  if (auto s = writePrivateFile(tmp, encodeInstanceInfo(info)); !s) {
    ::unlink(tmp.c_str());
    return s;
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    int err = errno;
    ::unlink(tmp.c_str());
    return fail(sysError("write " + path, err));
  }
  published_ = true;
  return {};
}

}  // namespace velmorin::shell
