#pragma once
// A tmpfs of fixed size on a fresh folder under $TMPDIR, mounted in a mount namespace the
// test process makes for itself, so no other process ever sees it and it goes away with
// the process at the latest. Needs root, or unprivileged user namespaces; without either,
// skipReason() says why and the test skips.
#include <fcntl.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>

#include "support/temp_folder.hpp"

namespace velmorin::faults::testing {

class SmallFs {
 public:
  explicit SmallFs(size_t bytes) {
    if (!enterOwnMountNamespace()) return;
    root_ = velmorin::testing::makeTempFolder("velmorin-faults");
    options_ = "size=" + std::to_string(bytes) + ",mode=0755";
    if (::mount("tmpfs", root_.c_str(), "tmpfs", 0, options_.c_str()) != 0) {
      skip_ = "cannot mount a tmpfs: " + std::string(std::strerror(errno));
      ::rmdir(root_.c_str());
      root_.clear();
    }
  }
  ~SmallFs() {
    if (root_.empty()) return;
    ::umount2(root_.c_str(), MNT_DETACH);
    ::rmdir(root_.c_str());
  }
  SmallFs(const SmallFs&) = delete;
  SmallFs& operator=(const SmallFs&) = delete;

  // Empty when the file system is mounted.
  const std::string& skipReason() const { return skip_; }
  std::string path(const std::string& rel) const { return root_ + "/" + rel; }

  // Writes zeros to `name` until the file system refuses more; returns what it got.
  size_t fill(const std::string& name) const {
    const int fd = ::open(path(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("cannot create the filler");
    static constexpr char zeros[4096] = {};
    size_t total = 0;
    for (ssize_t n; (n = ::write(fd, zeros, sizeof zeros)) > 0;) total += static_cast<size_t>(n);
    const int err = errno;
    ::close(fd);
    if (err != ENOSPC)
      throw std::runtime_error("filler stopped early: " + std::string(std::strerror(err)));
    return total;
  }

  // Switches the whole file system to read-only or back.
  void setReadOnly(bool readOnly) const {
    const unsigned long flags = MS_REMOUNT | (readOnly ? MS_RDONLY : 0);
    if (::mount("tmpfs", root_.c_str(), "tmpfs", flags, options_.c_str()) != 0) {
      throw std::runtime_error("remount failed: " + std::string(std::strerror(errno)));
    }
  }

 private:
  bool enterOwnMountNamespace() {
    if (::unshare(CLONE_NEWNS) != 0) {
      const uid_t uid = ::getuid();
      const gid_t gid = ::getgid();
      if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
        skip_ = "neither root nor user namespaces: " + std::string(std::strerror(errno));
        return false;
      }
      if (!writeText("/proc/self/setgroups", "deny") ||
          !writeText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
          !writeText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
        skip_ = "cannot map the user into a user namespace";
        return false;
      }
    }
    // Without this, mounts made here would show up in the namespace of whoever runs the
    // tests, where mounts are often shared.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      skip_ = "cannot make the mounts private: " + std::string(std::strerror(errno));
      return false;
    }
    return true;
  }

  static bool writeText(const char* file, const std::string& text) {
    std::ofstream out(file);
    out << text;
    out.flush();
    return static_cast<bool>(out);
  }

  std::string root_;
  std::string options_;
  std::string skip_;
};

}  // namespace velmorin::faults::testing
