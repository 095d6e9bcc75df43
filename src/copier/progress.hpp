#pragma once
// progressTracker builds a run's progress record, paces its emission (at most one per
// 200 ms while bytes flow, plus the forced ones) and computes the speed since the previous
// emission. It belongs to the run's thread; emitting is a synchronous call of `emit`.
#include <cstdint>
#include <functional>

#include "copier/events.hpp"

namespace velmorin::copier {

// A monotonic clock in nanoseconds. Runs take one so that tests can drive the pacing.
using NanoClock = std::function<int64_t()>;
int64_t steadyNanos();

inline constexpr int64_t kEmitInterval = 200'000'000;  // ns

class progressTracker {
 public:
  // lastEmit and lastTime start at the clock's current reading, lastBytes at 0.
  progressTracker(std::string taskID, const EmitFunc& emit, NanoClock clock);

  ProgressPayload p;  // the run sets the counters and CurrentFile directly

  // Emits a copy of p with SpeedBps set, then restarts the speed interval. Without an
  // emit callback nothing happens at all.
  void force();
  // force() when at least 200 ms have passed since the last emission.
  void throttled();
  // Bytes per second since the previous emission; 0 when 10 ms or less have passed.
  double speed() const;

 private:
  const EmitFunc& emit_;
  NanoClock clock_;
  int64_t lastEmit_;
  int64_t lastBytes_ = 0;
  int64_t lastTime_;
};

}  // namespace velmorin::copier
