#pragma once
// How far apart the flush loop spaces its writes of the task file. A write's cost follows
// the whole store (tens of megabytes with many tasks), so a fixed period would let writing
// crowd out the runs it records. The next loop write begins no sooner than the larger of
// kFlushPeriod and kFlushGapFactor times the last write's duration after that write ended:
// writing takes at most about a tenth of the time, and a crash loses at most the changes
// of one such gap (the runs copy those files again). Flush is not held back by it.
#include <algorithm>
#include <chrono>

namespace velmorin::store {

inline constexpr std::chrono::steady_clock::duration kFlushPeriod = std::chrono::milliseconds(300);
inline constexpr int kFlushGapFactor = 10;

// The least time from the end of a write that took `took` to the next loop write.
constexpr std::chrono::steady_clock::duration flushGap(std::chrono::steady_clock::duration took) {
  return std::max(kFlushPeriod, took * kFlushGapFactor);
}

}  // namespace velmorin::store
