/*
 * Describes what stands at a target name without following a link: a default state when fstatat
 * fails, a link without details, or the time, kind and size.
 */
#include <fcntl.h>
#include <sys/stat.h>

#include "copier/run_support.hpp"

namespace velmorin::copier {

TargetState lookTarget(const FileAt& target) {
  struct stat st {};
  if (::fstatat(target.dir, target.name, &st, AT_SYMLINK_NOFOLLOW) != 0) return {};
  if (S_ISLNK(st.st_mode)) return {true, true, {}};
  return {true, false,
          model::Moment{st.st_mtim.tv_sec, static_cast<int32_t>(st.st_mtim.tv_nsec), 0},
          S_ISREG(st.st_mode), static_cast<int64_t>(st.st_size)};
}

}  // namespace velmorin::copier
