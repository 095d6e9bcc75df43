#include "platform/autostart.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

#include "platform/linux/desktop_entry.hpp"

namespace velmorin::platform {
namespace {

// Writes `content` to path + ".tmp", then renames it over `path`; on failure the
// temporary file is removed and `path` is untouched.
Status replaceFile(const std::filesystem::path& path, std::string_view content) {
  // The temporary file sits beside the target, so both are on one filesystem, which rename needs
  // to replace the target in a single step.
  std::string tmp = path.string() + ".tmp";
  int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return fail(sysError("create " + tmp, errno));
  // The error number comes in as an argument because close and unlink may overwrite errno before
  // the message is built.
  auto abandon = [&](std::string_view what, int err) {
    close(fd);
    unlink(tmp.c_str());
    return fail(sysError(what, err));
  };
  // write may take only part of the buffer, so `done` advances by what was accepted; a signal
  // before any byte went out just repeats the same call.
  for (size_t done = 0; done < content.size();) {
    ssize_t n = write(fd, content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return abandon("write " + tmp, errno);
    done += static_cast<size_t>(n);
  }
  // Some filesystems report a failed write only at close, so the result is checked before the file
  // may replace the old entry.
  if (close(fd) != 0) {
    int err = errno;
    unlink(tmp.c_str());
    return fail(sysError("close " + tmp, err));
  }
  if (rename(tmp.c_str(), path.c_str()) != 0) {
    int err = errno;
    unlink(tmp.c_str());
    return fail(sysError("rename " + tmp, err));
  }
  return {};
}

}  // namespace

Result<std::string> executablePath() {
  std::string path(256, '\0');
  for (;;) {
    ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
    if (n < 0) return fail(sysError("executable path", errno));
    // readlink adds no terminator and cuts a long path silently, so a completely filled buffer
    // counts as too small: a 256-byte path is read again with 512.
    if (static_cast<size_t>(n) < path.size()) {
      path.resize(static_cast<size_t>(n));
      return path;
    }
    path.resize(path.size() * 2);
  }
}

Status SetAutoStart(std::string_view name, bool enable) {
  // The name becomes a file name; the program passes a fixed word, so anything that could
  // leave the autostart folder is a caller's fault.
  if (name.empty() || name.find('/') != std::string_view::npos || name == "." || name == "..") {
    return fail("autostart: invalid name \"" + std::string(name) + "\"");
  }
  auto dir = xdg::autostartDir();
  if (!dir) return fail(dir.error());
  std::string file(name);
  std::ranges::transform(file, file.begin(), [](unsigned char c) { return std::tolower(c); });
  auto path = *dir / (file + ".desktop");

  if (!enable) {
    if (unlink(path.c_str()) != 0 && errno != ENOENT)
      return fail(sysError("remove " + path.string(), errno));
    return {};
  }
  auto exe = executablePath();
  if (!exe) return fail(exe.error());
  std::error_code ec;
  std::filesystem::create_directories(*dir, ec);
  if (ec) return fail("create " + dir->string() + ": " + ec.message());
  return replaceFile(path, xdg::autostartEntry(name, *exe));
}

}  // namespace velmorin::platform
