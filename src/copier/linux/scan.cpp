#include "copier/scan.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "copier/fs.hpp"
#include "copier/scan_walk.hpp"

namespace velmorin::copier {
namespace {

struct Name {
  std::string name;
  unsigned char type;  // d_type; DT_UNKNOWN when the file system does not say
  bool operator<(const Name& o) const { return name < o.name; }  // byte order
};

class Walker : public WalkState {
 public:
  using WalkState::WalkState;

  // Walks the folder open as dfd, whose relative path (with a trailing "/" below the
  // root) is rel_. Closes dfd.
  Status walk(int dfd) {
    auto names = list(dfd);
    if (!names) {
      ::close(dfd);
      return fail(std::move(names.error()));
    }
    const size_t base = rel_.size();
    Status result;
    for (const Name& n : *names) {
      rel_.resize(base);
      rel_ += n.name;
      unsigned char type = n.type;
      // A copy's temporary (a leftover in a folder that became a source) is never copied.
      const bool wanted =
          (type == DT_REG || type == DT_UNKNOWN) && !isTempName(n.name) && Match(filter_, n.name);
      struct stat st {};
      if (type == DT_UNKNOWN || wanted) {
        if (::fstatat(dfd, n.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
          result = fail(pathError("lstat", errno));
          break;
        }
        type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
      }
      if (type == DT_DIR) {
        out_.dirs.push_back(rel_);
        const int child =
            ::openat(dfd, n.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child < 0) {
          result = fail(pathError("open", errno));
          break;
        }
        rel_ += '/';
        if (result = walk(child); !result) break;
      } else if (type == DT_REG && wanted) {
        out_.entries.push_back(
            Entry{rel_, static_cast<int64_t>(st.st_size),
                  model::Moment{st.st_mtim.tv_sec, static_cast<int32_t>(st.st_mtim.tv_nsec), 0}});
      } else if (type == DT_REG && !isTempName(n.name)) {
        ++out_.filteredOut;  // a regular file, so only the filter can have left it out
      }
    }
    rel_.resize(base);
    ::close(dfd);
    return result;
  }

 private:
  // The folder's names, sorted; dfd stays open.
  Result<std::vector<Name>> list(int dfd) {
    const int fd = ::dup(dfd);  // closedir closes its own descriptor
    DIR* d = fd < 0 ? nullptr : ::fdopendir(fd);
    if (d == nullptr) {
      const int err = errno;
      if (fd >= 0) ::close(fd);
      return fail(pathError("open", err));
    }
    std::vector<Name> names;
    while (true) {
      errno = 0;
      const dirent* e = ::readdir(d);
      if (e == nullptr) break;
      const char* s = e->d_name;
      if (s[0] == '.' && (s[1] == 0 || (s[1] == '.' && s[2] == 0))) continue;
      names.push_back(Name{s, e->d_type});
    }
    const int err = errno;
    ::closedir(d);
    if (err != 0) return fail(pathError("readdirent", err));
    std::sort(names.begin(), names.end());
    return names;
  }
};

}  // namespace

Status walkTree(FolderScan& scan, const ExtFilter* filter) {
  Walker walker(scan, filter);
  const int dfd = ::open(scan.root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return fail(walker.pathError("open", errno));
  return walker.walk(dfd);
}

}  // namespace velmorin::copier
