#include <windows.h>

#include <filesystem>
#include <utility>

#include "base/windows/wide.hpp"
#include "shell/instance.hpp"
#include "shell/instance_files.hpp"
#include "shell/private_file.hpp"
#include "shell/windows/regular_file.hpp"

namespace velmorin::shell {

namespace {

HANDLE handleOf(std::intptr_t file) { return reinterpret_cast<HANDLE>(file); }

}  // namespace

Result<std::optional<InstanceLock>> InstanceLock::Acquire(const std::string& dir) {
  auto wideDir = win::toWide(dir);
  if (!wideDir) return fail(Error::wrap("create " + dir + ": ", wideDir.error()));
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(*wideDir), ec);
  if (ec) return fail("create " + dir + ": " + ec.message());
  const std::string path = dir + "/" + std::string(kLockFile);
  auto opened = openRegularFile(path, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS, "open");
  if (!opened) return fail(opened.error());
  const HANDLE h = *opened;
  // The lock covers the file's first byte, whatever the file holds; the system lets it go
  // when the handle closes or the process ends, however it ends.
  OVERLAPPED at{};
  if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
    const DWORD err = GetLastError();
    CloseHandle(h);
    if (err == ERROR_LOCK_VIOLATION || err == ERROR_SHARING_VIOLATION) {
      return std::optional<InstanceLock>();
    }
    return fail(win::winError("lock " + path, err));
  }
  // A file left by an instance that crashed names a dead server; a later start reads
  // only what this instance publishes.
  removePrivateFile(dir + "/" + std::string(kInfoFile));
  return std::optional<InstanceLock>(InstanceLock(reinterpret_cast<std::intptr_t>(h), dir));
}

InstanceLock::InstanceLock(InstanceLock&& other) noexcept
    : file_(std::exchange(other.file_, -1)),
      dir_(std::move(other.dir_)),
      published_(std::exchange(other.published_, false)) {}

InstanceLock::~InstanceLock() {
  if (file_ == -1) return;
  // The token is of no use once the server is gone; the file should not outlive it.
  if (published_) removePrivateFile(dir_ + "/" + std::string(kInfoFile));
  CloseHandle(handleOf(file_));
}

}  // namespace velmorin::shell
