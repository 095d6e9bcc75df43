// Shutdown on Windows: the system's shutdown.exe by its full path, and the command lines
// given to a stand-in for it. No test ever runs the real program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cwctype>

#include "platform/shutdown.hpp"
#include "platform/windows/fake.hpp"
#include "platform/windows/shutdown_program.hpp"

namespace velmorin::platform {
namespace {

using testing::FakeProgram;

// Works on its own copy, one wchar_t at a time, so that two paths can be compared without regard
// to letter case, as Windows treats file names.
std::wstring lower(std::wstring s) {
  std::transform(s.begin(), s.end(), s.begin(), [](wchar_t c) { return std::towlower(c); });
  return s;
}

TEST(SystemShutdownProgram, IsShutdownExeInTheSystemFolder) {
  auto program = systemShutdownProgram();
  ASSERT_TRUE(program.has_value()) << program.error().message();
  wchar_t dir[MAX_PATH + 1];
  // On success this is the length without the final null, such as 19 for C:\Windows\system32, so
  // the folder below is built from exactly n characters. Zero means the call failed.
  const UINT n = GetSystemDirectoryW(dir, MAX_PATH + 1);
  ASSERT_GT(n, 0u);
  EXPECT_EQ(lower(testing::pathOf(*program).wstring()),
            lower(std::wstring(dir, n) + L"\\shutdown.exe"));
}

// A delay as given to scheduleShutdownWith, and the text the program must receive after "/t".
struct DelayCase {
  const char* name;
  int seconds;
  const char* delay;
};

class ScheduleShutdownWith : public ::testing::TestWithParam<DelayCase> {};

// The whole record is compared, so an argument too many, a missing one or a changed order fails
// the test. The delay is passed on in seconds as it is: 3600 arrives as "3600", and 0 is still
// sent, as "/t" and "0". The record is read without polling, because the call reports the
// program's exit status and so returns only after the program has ended.
TEST_P(ScheduleShutdownWith, RunsItWithTheDelayInSecondsAndItsWindowHidden) {
  FakeProgram fake;
  const auto program = fake.copyAs("shutdown.exe");
  ASSERT_TRUE(scheduleShutdownWith(program, GetParam().seconds));
  EXPECT_EQ(fake.recorded(),
            "window=hidden\n/s\n/f\n/t\n" + std::string(GetParam().delay) + "\n\n");
}

INSTANTIATE_TEST_SUITE_P(Delays, ScheduleShutdownWith,
                         ::testing::Values(DelayCase{"oneMinute", 60, "60"},
                                           DelayCase{"oneSecond", 1, "1"}, DelayCase{"now", 0, "0"},
                                           DelayCase{"anHour", 3600, "3600"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AbortShutdownWith, RunsItWithSlashA) {
  FakeProgram fake;
  ASSERT_TRUE(abortShutdownWith(fake.copyAs("shutdown.exe")));
  EXPECT_EQ(fake.recorded(), "window=hidden\n/a\n\n");
}

TEST(ShutdownWith, AProgramInAChineseFolderIsFound) {
  FakeProgram fake;
  // The folder is made before the program is copied into it. Its name has both a space and Chinese
  // characters, so the start depends on the quoting of the program's path as well as on its
  // conversion to UTF-16.
  std::filesystem::create_directory(fake.scratch() / "系统 工具");
  const auto program = fake.copyAs("系统 工具/shutdown.exe");
  ASSERT_TRUE(scheduleShutdownWith(program, 60));
  EXPECT_EQ(fake.recorded(), "window=hidden\n/s\n/f\n/t\n60\n\n");
}

// The fake appends one record per start, and both calls use the same one. Two records, the first
// for the schedule and the second for the abort, therefore mean one start each; a retry would add
// another.
TEST(ShutdownWith, AFailingProgramIsAnErrorAndIsNotRetried) {
  FakeProgram fake(1);
  const auto program = fake.copyAs("shutdown.exe");
  auto scheduled = scheduleShutdownWith(program, 60);
  ASSERT_FALSE(scheduled);
  EXPECT_EQ(scheduled.error().message(), program + ": exit status 1");
  auto aborted = abortShutdownWith(program);
  ASSERT_FALSE(aborted);
  EXPECT_EQ(aborted.error().message(), program + ": exit status 1");
  EXPECT_EQ(fake.recorded(), "window=hidden\n/s\n/f\n/t\n60\n\nwindow=hidden\n/a\n\n");
}

TEST(ShutdownWith, AMissingProgramIsAnErrorNamingIt) {
  testing::Scratch scratch;
  const std::string missing = testing::textOf(scratch / "shutdown.exe");
  // Both calls run, in this order, before the loop looks at the first result. Neither may reach a
  // program, so both must give the same "start" error with the full path.
  for (const auto& result : {scheduleShutdownWith(missing, 60), abortShutdownWith(missing)}) {
    ASSERT_FALSE(result);
    EXPECT_TRUE(result.error().message().starts_with("start " + missing + ": "))
        << result.error().message();
  }
}

}  // namespace
}  // namespace velmorin::platform
