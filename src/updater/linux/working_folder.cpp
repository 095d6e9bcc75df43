// The folder usually lies in the shared /tmp, where another user could have made it
// first, or put a link at its name, to swap the package or the script under us.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "updater/working_folder.hpp"

namespace velmorin::updater {

Status makeWorkingFolder(const std::filesystem::path& dir) {
  const std::string shown = dir.string();
  std::error_code ec;
  std::filesystem::create_directories(dir.parent_path(), ec);
  if (ec) return fail(sysError("mkdir " + dir.parent_path().string(), ec.value()));
  if (::mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) {
    return fail(sysError("mkdir " + shown, errno));
  }
  struct stat st {};
  if (::lstat(dir.c_str(), &st) != 0) return fail(sysError("mkdir " + shown, errno));
  if (!S_ISDIR(st.st_mode)) return fail(sysError("mkdir " + shown, ENOTDIR));
  if (st.st_uid != ::geteuid()) return fail(Error("mkdir " + shown + ": owned by another user"));
  if ((st.st_mode & 022) != 0 && ::chmod(dir.c_str(), 0755) != 0) {
    return fail(sysError("chmod " + shown, errno));
  }
  return {};
}

}  // namespace velmorin::updater
