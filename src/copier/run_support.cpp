#include "copier/run_support.hpp"

#include "copier/copy_file.hpp"
#include "copier/fs.hpp"

namespace velmorin::copier {

TargetState lookTarget(const std::string& path) {
  auto info = lookup(path);
  if (!info) return {};
  return {true, info->modTime};
}

Status carryOut(Decision d, const RunContext& ctx, const std::string& src, const std::string& dst,
                const model::Moment& srcTime, const TargetState& target, const ByteFunc& onBytes) {
  if (d == actCopyBack) return copyFileSafe(ctx, dst, src, target.time, onBytes);
  return copyFileSafe(ctx, src, dst, srcTime, onBytes);
}

}  // namespace velmorin::copier
