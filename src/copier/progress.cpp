/*
 * Turns a run's byte counter into paced progress records, each emission being the baseline for the
 * next one's wait and speed.
 */
#include "copier/progress.hpp"

#include <time.h>

namespace velmorin::copier {

int64_t steadyNanos() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// `emit` is held by reference, so it must outlive the tracker.
progressTracker::progressTracker(std::string taskID, const EmitFunc& emit, NanoClock clock)
    : emit_(emit), clock_(clock ? std::move(clock) : NanoClock(steadyNanos)) {
  p.TaskID = std::move(taskID);
  lastEmit_ = lastTime_ = clock_();
}

void progressTracker::force() {
  if (!emit_) return;
  p.SpeedBps = speed();
  emit_(p);
  // Read after the callback returns, so time spent in it counts towards neither the next wait nor
  // the next speed.
  lastEmit_ = lastTime_ = clock_();
  lastBytes_ = p.BytesDone;
}

void progressTracker::throttled() {
  if (emit_ && clock_() - lastEmit_ >= kEmitInterval) force();
}

double progressTracker::speed() const {
  const int64_t elapsed = clock_() - lastTime_;
  // 10,000,000 bytes in 250 ms: 0 + 0.25 s, so 40,000,000 per second.
  const double seconds = static_cast<double>(elapsed / 1'000'000'000) +
                         static_cast<double>(elapsed % 1'000'000'000) / 1e9;
  if (seconds <= 0.01) return 0;
  return static_cast<double>(p.BytesDone - lastBytes_) / seconds;
}

}  // namespace velmorin::copier
