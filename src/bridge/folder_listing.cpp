#include "bridge/folder_listing.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "bridge/texts.hpp"

namespace velmorin::bridge {

Result<FolderListing> listFolder(std::string_view path) {
  // opendir would see the path only up to a NUL.
  if (path.find('\0') != std::string_view::npos) return fail(std::string(texts::PathHasNul));
  if (!path.starts_with('/')) return fail(std::string(texts::NotAbsolute));
  FolderListing out;
  out.path = path;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(out.path.c_str()), closedir);
  if (!dir) return fail(sysError("list folder", errno));
  int fd = dirfd(dir.get());
  errno = 0;
  while (dirent* e = readdir(dir.get())) {
    std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    unsigned char type = e->d_type;
    if (type == DT_LNK || type == DT_UNKNOWN) {
      struct stat st {};
      type = fstatat(fd, e->d_name, &st, 0) != 0 ? DT_UNKNOWN
             : S_ISDIR(st.st_mode)                ? DT_DIR
             : S_ISREG(st.st_mode)                ? DT_REG
                                                  : DT_UNKNOWN;
    }
    if (type == DT_DIR) out.dirs.emplace_back(name);
    if (type == DT_REG) out.files.emplace_back(name);
    errno = 0;
  }
  if (errno != 0) return fail(sysError("list folder", errno));
  // std::string compares as unsigned bytes, which is the order asked for.
  std::sort(out.dirs.begin(), out.dirs.end());
  std::sort(out.files.begin(), out.files.end());
  return out;
}

}  // namespace velmorin::bridge
