#include "copier/run_support.hpp"

#include <fcntl.h>
#include <sys/stat.h>

namespace velmorin::copier {

TargetState lookTarget(const FileAt& target) {
  struct stat st {};
  if (::fstatat(target.dir, target.name, &st, AT_SYMLINK_NOFOLLOW) != 0) return {};
  if (S_ISLNK(st.st_mode)) return {true, true, {}};
  return {true, false,
          model::Moment{st.st_mtim.tv_sec, static_cast<int32_t>(st.st_mtim.tv_nsec), 0}};
}

Status carryOut(Decision d, const RunContext& ctx, const FileAt& src, bool followSrcLinks,
                const FileAt& dst, const model::Moment& srcTime, const TargetState& target,
                const ByteFunc& onBytes) {
  if (d == actCopyBack) return copyFileAt(ctx, dst, false, src, target.time, onBytes);
  return copyFileAt(ctx, src, followSrcLinks, dst, srcTime, onBytes);
}

}  // namespace velmorin::copier
