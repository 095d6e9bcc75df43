#include "platform/process.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "platform/scratch.hpp"
#include "support/eventually.hpp"

namespace velmorin::platform {
namespace {

using testing::Scratch;

struct ExitCase {
  const char* name;
  std::vector<std::string> argv;
  int status;
};

class RunProcessExit : public ::testing::TestWithParam<ExitCase> {};

TEST_P(RunProcessExit, ReturnsTheExitStatus) {
  auto status = runProcess(GetParam().argv);
  ASSERT_TRUE(status) << status.error().message();
  EXPECT_EQ(*status, GetParam().status);
}

INSTANTIATE_TEST_SUITE_P(Statuses, RunProcessExit,
                         ::testing::Values(ExitCase{"success", {"true"}, 0},
                                           ExitCase{"failure", {"false"}, 1},
                                           ExitCase{"any_status", {"sh", "-c", "exit 42"}, 42}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RunProcess, PassesEveryArgumentVerbatim) {
  Scratch scratch;
  auto out = scratch / "args";
  auto echo =
      scratch.script("echo-args", "for a in \"$@\"; do printf '%s|' \"$a\"; done > \"$OUT\"");
  testing::ScopedEnv env("OUT", out.string());
  std::vector<std::string> argv = {echo.string(), "two words", "\"quoted\"", "$HOME",
                                   "a;b",         "*",         "",           "line\nbreak"};
  auto status = runProcess(argv);
  ASSERT_TRUE(status) << status.error().message();
  EXPECT_EQ(Scratch::read(out), "two words|\"quoted\"|$HOME|a;b|*||line\nbreak|");
}

TEST(RunProcess, FindsTheProgramOnPath) {
  Scratch scratch;
  scratch.script("velmorin-fake-tool", "exit 3");
  auto path = testing::pathFirst(scratch.dir());
  auto status = runProcess({"velmorin-fake-tool"});
  ASSERT_TRUE(status) << status.error().message();
  // Status 3 can only come from the script, which shows that the program was found by its bare
  // name.
  EXPECT_EQ(*status, 3);
}

TEST(RunProcess, MissingProgramIsAnErrorNamingIt) {
  auto status = runProcess({"velmorin-no-such-program"});
  ASSERT_FALSE(status);
  EXPECT_NE(status.error().message().find("velmorin-no-such-program"), std::string::npos)
      << status.error().message();
}

TEST(RunProcess, EmptyCommandIsAnError) {
  EXPECT_FALSE(runProcess({}));
  EXPECT_FALSE(runProcess({""}));
}

TEST(RunProcess, DeathBySignalIsAnError) {
  // The shell kills itself, so there is no exit status to return; the message gives the signal
  // number instead, 9 for SIGKILL.
  auto status = runProcess({"sh", "-c", "kill -KILL $$"});
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().message(), "sh: killed by signal 9");
}

TEST(RunChecked, NonZeroStatusIsAnErrorNamingTheProgram) {
  EXPECT_TRUE(runChecked({"true"}));
  auto status = runChecked({"sh", "-c", "exit 1"});
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().message(), "sh: exit status 1");
}

TEST(RunProcess, ChildInheritsNoDescriptorNorBlockedSignal) {
  int fd = open("/dev/null", O_RDONLY);  // deliberately without O_CLOEXEC
  // Descriptors 0 to 2 are the standard streams, which a child may well keep, so the check needs a
  // higher one.
  ASSERT_GE(fd, 3);
  sigset_t usr1, old;
  sigemptyset(&usr1);
  sigaddset(&usr1, SIGUSR1);
  // A blocked signal stays blocked across fork and exec unless it is reset, so the child would
  // inherit this mask.
  pthread_sigmask(SIG_BLOCK, &usr1, &old);
  // The shell exits with 0 only if both hold: the descriptor does not exist in the child, and the
  // SigBlk line consists of zeros.
  auto check = "[ ! -e /proc/self/fd/" + std::to_string(fd) +
               " ] && grep -q '^SigBlk:[[:space:]]*0*$' /proc/self/status";
  auto status = runProcess({"sh", "-c", check});
  // The mask and the descriptor are restored before the ASSERT, which would leave the test early
  // on failure.
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  close(fd);
  ASSERT_TRUE(status) << status.error().message();
  EXPECT_EQ(*status, 0);
}

using velmorin::testing::eventually;

TEST(SpawnDetached, RunsInItsOwnSessionAndIsNotOurChild) {
  Scratch scratch;
  auto out = scratch / "report.txt";
  // Session id and parent, then stdin's content; renamed into place so the test never
  // reads a half-written report.
  auto report =
      scratch.script("report",
                     "set -e\n"
                     "sid=$(cut -d' ' -f6 /proc/$$/stat)\n"
                     "ppid=$(cut -d' ' -f4 /proc/$$/stat)\n"
                     "input=$(cat)\n"
                     "printf '%s %s %s [%s]' \"$$\" \"$sid\" \"$ppid\" \"$input\" > \"$1.tmp\"\n"
                     "mv \"$1.tmp\" \"$1\"");
  ASSERT_TRUE(spawnDetached({report.string(), out.string()}));

  // The intermediate process is already reaped and the real child was never ours.
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);

  ASSERT_TRUE(eventually([&] { return std::filesystem::exists(out); }));
  std::istringstream fields(Scratch::read(out));
  long pid = 0, sid = 0, ppid = 0;
  std::string input;
  fields >> pid >> sid >> ppid >> input;
  EXPECT_EQ(sid, pid) << "not a session leader";
  EXPECT_NE(ppid, static_cast<long>(getpid()));
  EXPECT_EQ(input, "[]") << "standard input should be empty";
}

TEST(SpawnDetached, MissingProgramIsAnErrorNamingIt) {
  // The program is started by a process that is not our child, yet its failure to start must still
  // reach the caller with the program's name.
  auto status = spawnDetached({"velmorin-no-such-program"});
  ASSERT_FALSE(status);
  EXPECT_NE(status.error().message().find("velmorin-no-such-program"), std::string::npos)
      << status.error().message();
  // The failure path has to reap the intermediate process too.
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
}

}  // namespace
}  // namespace velmorin::platform
