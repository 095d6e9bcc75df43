/*
 * Wraps the Linux calls behind the steps the runs share. Failures in lookup and makeDirs leave
 * through pathError, which gives a full disk and passing shortages an identity callers can test
 * for, while the case probe and the volume flush swallow theirs. The probe's counter is the one
 * piece of state kept here between calls.
 */
#include "copier/fs.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>

#include "base/text.hpp"
#include "copier/temp_file.hpp"

namespace velmorin::copier {
namespace {

bool isDir(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

Error pathError(std::string_view op, std::string_view path, int err) {
  std::string what(op);
  what += ' ';
  what += path;
  if (err == ENOSPC || err == EDQUOT) {
    return Error::sentinel(&errTargetFull(), sysError(what, err).message());
  }
  if (err == EMFILE || err == ENFILE || err == ENOMEM) {
    return Error::sentinel(&errTransient(), sysError(what, err).message());
  }
  return sysError(what, err);
}

Result<FileInfo> lookup(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return fail(pathError("stat", path, errno));
  return FileInfo{static_cast<int64_t>(st.st_size),
                  model::Moment{st.st_mtim.tv_sec, static_cast<int32_t>(st.st_mtim.tv_nsec), 0},
                  S_ISDIR(st.st_mode), S_ISREG(st.st_mode)};
}

Status makeDirs(const std::string& path) {
  if (::mkdir(path.c_str(), 0755) == 0) return {};
  int err = errno;
  // A parent is missing, so it is made first and the folder tried again: for "/a/b/c" with just
  // "/a" there, the inner call makes "/a/b", then the retry makes "/a/b/c".
  if (err == ENOENT) {
    std::string_view p = path;
    while (p.size() > 1 && p.back() == '/') p.remove_suffix(1);
    const size_t slash = p.rfind('/');
    if (slash != std::string_view::npos && slash > 0) {
      if (auto st = makeDirs(std::string(p.substr(0, slash))); !st) return st;
      if (::mkdir(path.c_str(), 0755) == 0) return {};
      err = errno;
    }
  }
  // Also reached when another process made the folder before the retry. Anything but a folder at
  // the path is reported as ENOTDIR.
  if (err == EEXIST) {
    if (isDir(path)) return {};
    err = ENOTDIR;
  }
  return fail(pathError("mkdir", path, err));
}

bool foldsCase(int dir, const std::string&) {
  static std::atomic<unsigned> probes{0};
  // Named as a temporary, so that one left by a crash is cleaned up like any other.
  const std::string name = "velmorin-case-" + std::to_string(::getpid()) + "-" +
                           std::to_string(probes.fetch_add(1)) + std::string(TmpSuffix);
  std::string upper = name;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const int fd =
      ::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0200);
  if (fd < 0) return false;
  struct stat made {
  }, other{};
  // Finding the upper-case name is not enough, since a separate file could carry it: device and
  // inode must both match the probe's.
  const bool folds = ::fstat(fd, &made) == 0 &&
                     ::fstatat(dir, upper.c_str(), &other, AT_SYMLINK_NOFOLLOW) == 0 &&
                     made.st_dev == other.st_dev && made.st_ino == other.st_ino;
  ::close(fd);
  ::unlinkat(dir, name.c_str(), 0);
  return folds;
}

void flushVolumes(const std::vector<std::string>& folders) {
  std::vector<dev_t> done;
  for (const auto& folder : folders) {
    if (base::hasNul(folder)) continue;
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st {};
    // The device number identifies the volume: of two folders on one device, the second finds it
    // in done and is skipped.
    if (::fstat(fd, &st) == 0 && std::find(done.begin(), done.end(), st.st_dev) == done.end()) {
      done.push_back(st.st_dev);
      ::syncfs(fd);
    }
    ::close(fd);
  }
}

int holdDir(int dir) { return ::fcntl(dir, F_DUPFD_CLOEXEC, 0); }

// Accepts the -1 of a failed holdDir, so callers need not check before letting go.
void releaseDir(int held) {
  if (held >= 0) ::close(held);
}

bool hostHoldsName(std::string_view) { return true; }

std::string_view hostRefusedElement(std::string_view) { return {}; }

}  // namespace velmorin::copier
