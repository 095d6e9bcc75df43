/*
 * Runs a decided copy in either direction, repeating it while its failure looks temporary.
 */
#include "copier/run_support.hpp"

#include <chrono>
#include <thread>

#include "copier/fs.hpp"

namespace velmorin::copier {

Status withRetries(const RunContext& ctx, const std::function<Status()>& copy) {
  Status st = copy();
  // Waits 50, 100, then 150 ms, so at most four attempts. Cancellation is tested before the wait,
  // not after it.
  for (int retry = 1; retry <= 3 && !st && st.error().is(errTransient()) && !ctx.Err(); ++retry) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50 * retry));
    st = copy();
  }
  return st;
}

Status carryOut(Decision d, const RunContext& ctx, const FileAt& src, bool followSrcLinks,
                const FileAt& dst, const model::Moment& srcTime, int64_t srcSize,
                const TargetState& target, const ByteFunc& onBytes, bool verify) {
  return withRetries(ctx, [&] {
    // Copying back swaps the two sides: no scanned size applies to the target, hence -1, and the
    // temporary lies in the user's source folder.
    if (d == actCopyBack) {
      return copyFileAt(ctx, dst, false, src, target.time, onBytes, {-1, TempSide::source, verify});
    }
    return copyFileAt(ctx, src, followSrcLinks, dst, srcTime, onBytes,
                      {srcSize, TempSide::target, verify});
  });
}

}  // namespace velmorin::copier
