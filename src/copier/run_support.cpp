#include "copier/run_support.hpp"

namespace velmorin::copier {

Status carryOut(Decision d, const RunContext& ctx, const FileAt& src, bool followSrcLinks,
                const FileAt& dst, const model::Moment& srcTime, const TargetState& target,
                const ByteFunc& onBytes) {
  if (d == actCopyBack) return copyFileAt(ctx, dst, false, src, target.time, onBytes);
  return copyFileAt(ctx, src, followSrcLinks, dst, srcTime, onBytes);
}

}  // namespace velmorin::copier
