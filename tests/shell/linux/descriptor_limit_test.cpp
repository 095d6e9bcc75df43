// The descriptor limit the program raises at start: a soft limit below the hard one is
// lifted to it, one already there is left alone.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>

#include "shell/descriptor_limit.hpp"

namespace velmorin::shell {
namespace {

// Puts this process's limit back as it was, whatever the test did to it.
class DescriptorLimitTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved_), 0); }
  void TearDown() override { setrlimit(RLIMIT_NOFILE, &saved_); }

  static rlimit current() {
    rlimit now{};
    getrlimit(RLIMIT_NOFILE, &now);
    return now;
  }

  rlimit saved_{};
};

TEST_F(DescriptorLimitTest, ALowSoftLimitIsRaisedToTheHardOne) {
  if (saved_.rlim_max < 64) GTEST_SKIP() << "hard limit " << saved_.rlim_max;
  for (rlim_t soft : {rlim_t{1024}, saved_.rlim_max / 2, saved_.rlim_max}) {
    rlimit lowered = saved_;
    lowered.rlim_cur = std::min(soft, saved_.rlim_max);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
    ASSERT_TRUE(raiseDescriptorLimit().has_value()) << "from " << lowered.rlim_cur;
    EXPECT_EQ(current().rlim_cur, saved_.rlim_max) << "from " << lowered.rlim_cur;
    EXPECT_EQ(current().rlim_max, saved_.rlim_max);
  }
}

}  // namespace
}  // namespace velmorin::shell
