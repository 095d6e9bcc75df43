#include "copier/run_support.hpp"

namespace velmorin::copier {

Status carryOut(Decision d, const RunContext& ctx, const FileAt& src, bool followSrcLinks,
                const FileAt& dst, const model::Moment& srcTime, int64_t srcSize,
                const TargetState& target, const ByteFunc& onBytes) {
  if (d == actCopyBack) {
    return copyFileAt(ctx, dst, false, src, target.time, onBytes, {-1, TempSide::source});
  }
  return copyFileAt(ctx, src, followSrcLinks, dst, srcTime, onBytes, {srcSize, TempSide::target});
}

}  // namespace velmorin::copier
