// Starting programs on Windows: exit statuses, arguments that reach the program verbatim
// through the command line, and missing programs.
#include <gtest/gtest.h>

#include "platform/process.hpp"
#include "platform/windows/fake.hpp"

namespace velmorin::platform {
namespace {

using testing::FakeProgram;
using testing::fakeProgramPath;

class RunProcessExit : public ::testing::TestWithParam<int> {};

TEST_P(RunProcessExit, ReturnsTheExitStatus) {
  FakeProgram fake(GetParam());
  auto status = runProcess({fakeProgramPath()});
  // A non-zero status is still a value here: 42 comes back as 42, not as an error. runChecked,
  // tested below, is the one that turns it into an error.
  ASSERT_TRUE(status.has_value()) << status.error().message();
  EXPECT_EQ(*status, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Statuses, RunProcessExit, ::testing::Values(0, 1, 42, 255));

struct ArgCase {
  const char* name;
  std::string arg;
};

class RunProcessArgs : public ::testing::TestWithParam<ArgCase> {};

// The neighbours "first" and "last" show where the argument begins and ends. "two words" must give
// one line between them; split at the space it would give two, and a dropped empty argument would
// leave no empty line there.
TEST_P(RunProcessArgs, PassesTheArgumentVerbatim) {
  FakeProgram fake;
  ASSERT_TRUE(runChecked({fakeProgramPath(), "first", GetParam().arg, "last"}));
  EXPECT_EQ(fake.recorded(), "window=hidden\nfirst\n" + GetParam().arg + "\nlast\n\n");
}

// A Windows program gets one command line and splits it itself, so these are the texts that
// quoting can spoil. The backslash ending "C:\a b\" would escape a closing quote unless doubled,
// while backslashes not followed by a quote stand for themselves. "%PATH%" would be expanded if a
// command shell came in between.
INSTANTIATE_TEST_SUITE_P(Args, RunProcessArgs,
                         ::testing::Values(ArgCase{"plain", "word"},
                                           ArgCase{"twoWords", "two words"}, ArgCase{"empty", ""},
                                           ArgCase{"quotes", "say \"hi\""},
                                           ArgCase{"trailingBackslash", "C:\\a b\\"},
                                           ArgCase{"backslashBeforeQuote", "a\\\"b"},
                                           ArgCase{"backslashesInside", "C:\\x\\\\y"},
                                           ArgCase{"tab", "a\tb"}, ArgCase{"percent", "%PATH%"},
                                           ArgCase{"chinese", "中文 路径"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RunProcess, MissingProgramIsAnErrorNamingIt) {
  testing::Scratch scratch;
  const std::string missing = testing::textOf(scratch / "none.exe");
  auto status = runProcess({missing});
  // Failing to start is the error side of the result, so it cannot be mistaken for an exit status.
  // Only the start of the message is compared; the reason after the colon is left open.
  ASSERT_FALSE(status.has_value());
  EXPECT_TRUE(status.error().message().starts_with("start " + missing + ": "))
      << status.error().message();
}

// Both forms name no program: a list without elements, and one whose first element is empty.
TEST(RunProcess, EmptyCommandIsAnError) {
  EXPECT_FALSE(runProcess({}).has_value());
  EXPECT_FALSE(runProcess({""}).has_value());
}

TEST(RunChecked, NonZeroStatusIsAnErrorNamingTheProgram) {
  FakeProgram fake(3);
  auto status = runChecked({fakeProgramPath()});
  ASSERT_FALSE(status.has_value());
  EXPECT_EQ(status.error().message(), fakeProgramPath() + ": exit status 3");
}

TEST(SpawnDetached, StartsTheProgramWithoutWaiting) {
  FakeProgram fake;
  ASSERT_TRUE(spawnDetached({fakeProgramPath(), "detached"}));
  // The call may return before the program has written its record, so the test polls for it, for
  // about 5 seconds at most (100 times 50 ms).
  for (int i = 0; i < 100 && fake.recorded().find("detached") == std::string::npos; ++i) {
    Sleep(50);
  }
  // The line breaks on both sides make "detached" a whole argument; the first one is the end of
  // the record's window line.
  EXPECT_NE(fake.recorded().find("\ndetached\n"), std::string::npos) << fake.recorded();
}

}  // namespace
}  // namespace velmorin::platform
