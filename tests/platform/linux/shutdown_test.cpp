#include "platform/shutdown.hpp"

#include <gtest/gtest.h>

#include "platform/scratch.hpp"

namespace velmorin::platform {
namespace {

using testing::Scratch;

// PATH holds nothing but the scratch folder, so only the fake can ever be found, never
// the machine's own shutdown program.
class ShutdownTest : public ::testing::Test {
 protected:
  void installFake(int exitStatus) {
    // Arguments are joined by spaces into one line per start, and >> keeps the lines of earlier
    // starts.
    scratch_.script("shutdown", "printf '%s\\n' \"$*\" >> '" + calls().string() + "'\nexit " +
                                    std::to_string(exitStatus));
  }
  std::filesystem::path calls() const { return scratch_ / "calls"; }
  std::string recorded() const { return Scratch::read(calls()); }

  Scratch scratch_;
  testing::ScopedEnv path_{"PATH", scratch_.dir().string()};
};

struct DelayCase {
  const char* name;
  int seconds;
  const char* args;
};

class ScheduleShutdownDelay : public ShutdownTest,
                              public ::testing::WithParamInterface<DelayCase> {};

TEST_P(ScheduleShutdownDelay, PassesTheDelayInWholeMinutesRoundedUp) {
  installFake(0);
  ASSERT_TRUE(ScheduleShutdown(GetParam().seconds));
  EXPECT_EQ(recorded(), std::string(GetParam().args) + "\n");
}

// 61 seconds runs into a second minute and gives +2, while 0 stays +0.
INSTANTIATE_TEST_SUITE_P(Delays, ScheduleShutdownDelay,
                         ::testing::Values(DelayCase{"one_minute", 60, "-P +1"},
                                           DelayCase{"a_second_more", 61, "-P +2"},
                                           DelayCase{"one_second", 1, "-P +1"},
                                           DelayCase{"now", 0, "-P +0"},
                                           DelayCase{"an_hour", 3600, "-P +60"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShutdownTest, AbortCancelsThePendingShutdown) {
  installFake(0);
  ASSERT_TRUE(AbortShutdown());
  EXPECT_EQ(recorded(), "-c\n");
}

TEST_F(ShutdownTest, FailingProgramIsAnErrorAndIsNotRetried) {
  installFake(1);
  auto scheduled = ScheduleShutdown(60);
  ASSERT_FALSE(scheduled);
  EXPECT_EQ(scheduled.error().message(), "shutdown: exit status 1");
  auto aborted = AbortShutdown();
  ASSERT_FALSE(aborted);
  EXPECT_EQ(aborted.error().message(), "shutdown: exit status 1");
  // One line per call: a second try of either would add another.
  EXPECT_EQ(recorded(), "-P +1\n-c\n");
}

TEST_F(ShutdownTest, MissingProgramIsAnErrorNamingIt) {
  for (const auto& result : {ScheduleShutdown(60), AbortShutdown()}) {
    ASSERT_FALSE(result);
    EXPECT_TRUE(result.error().message().starts_with("start shutdown: "))
        << result.error().message();
  }
}

}  // namespace
}  // namespace velmorin::platform
