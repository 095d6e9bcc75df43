/*
 * Drives a progressTracker with a hand-set clock and collects what it emits. The tests move the
 * clock or the counters first and then call throttled() or force(), since each call works from the
 * values it finds at that moment.
 */
#include "copier/progress.hpp"

#include <gtest/gtest.h>

namespace velmorin::copier {
namespace {

// The function from fn() points at this object, so the clock must outlive the tracker and stay
// where it is.
struct FakeClock {
  int64_t now = 0;
  int readings = 0;
  NanoClock fn() {
    return [this] {
      ++readings;
      return now;
    };
  }
};

constexpr int64_t kMs = 1'000'000;

TEST(ProgressTracker, ThrottledEmitsOnlyAfter200ms) {
  FakeClock clock;
  std::vector<ProgressPayload> got;
  EmitFunc emit = [&](ProgressPayload p) { got.push_back(std::move(p)); };
  progressTracker t("id", emit, clock.fn());
  clock.now = 199 * kMs;
  t.throttled();
  EXPECT_TRUE(got.empty());
  clock.now = 200 * kMs;
  t.throttled();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].TaskID, "id");
  clock.now = 350 * kMs;
  t.throttled();  // 150 ms after the last emission
  EXPECT_EQ(got.size(), 1u);
}

// 1000 bytes in 500 ms give 2000. The 10 ms emission reports 0 but still becomes the new base: the
// last one compares 2000 bytes with 3000 over 2 s, hence -500.
TEST(ProgressTracker, SpeedIsBytesSinceThePreviousEmission) {
  FakeClock clock;
  std::vector<double> speeds;
  EmitFunc emit = [&](ProgressPayload p) { speeds.push_back(p.SpeedBps); };
  progressTracker t("id", emit, clock.fn());
  t.p.BytesDone = 1000;
  clock.now = 500 * kMs;
  t.force();
  t.p.BytesDone = 3000;
  clock.now = 510 * kMs;  // 10 ms later: too short to tell
  t.force();
  t.p.BytesDone = 2000;  // counters may move back (failed attempts dropped)
  clock.now = 2510 * kMs;
  t.force();
  EXPECT_EQ(speeds, (std::vector<double>{2000, 0, -500}));
}

TEST(ProgressTracker, WithoutEmitNothingHappens) {
  FakeClock clock;
  EmitFunc none;
  progressTracker t("id", none, clock.fn());
  // Read after construction, so that readings made by the constructor do not count.
  const int atStart = clock.readings;
  clock.now = 10'000 * kMs;
  t.force();
  t.throttled();
  EXPECT_EQ(clock.readings, atStart);
}

}  // namespace
}  // namespace velmorin::copier
