// The shutdown step, through the real platform service and a fake `shutdown` program that
// records its arguments. PATH holds nothing but the fake's folder, so the system's own
// program can never be reached from this test.
#include <sys/stat.h>

#include <cstdlib>
#include <optional>

#include "scheduler/support.hpp"
#include "support/environment.hpp"

namespace velmorin::scheduler::testing {
namespace {

// Runs a task to its end against a real platform service whose program is a fake, then compares
// the event sent with the call made. ShutdownTest prepares PATH and the service, and each row sets
// the other task, the fake's exit status and the stored wish. Event and call are expected
// separately, because a program that was called and failed still ends in a conflict event.
struct ShutdownCase {
  std::string name;
  std::optional<model::TaskStatus> otherStatus;  // none: no other task; it always has the wish
  int exitStatus;                                // of the fake program
  bool switchOffDuringRun;
  std::string expectEvent;  // "" for none
  std::string expectMessagePrefix;
  bool expectCalled;
};

class ShutdownTest : public SchedulerTest {
 protected:
  // PATH and the service pointer are set ahead of the base SetUp and of build(), so both are in
  // place before a scheduler exists.
  void SetUp() override {
    // Before any thread starts: the environment is not safe to change under them.
    bin = tmp.path("bin");
    std::filesystem::create_directories(bin);
    pathEnv.emplace("PATH", bin);
    shutdownService = &platformShutdown;
    SchedulerTest::SetUp();
  }
  // The reverse of SetUp: the old PATH returns only after the base fixture is torn down.
  void TearDown() override {
    SchedulerTest::TearDown();
    pathEnv.reset();
  }
  // The script writes its arguments one per line before it exits, so the args file proves a call
  // even when exitStatus is 1. It names /bin/sh by its full path because PATH leads only to the
  // fake's folder.
  void writeFake(int exitStatus) {
    const std::string script = bin + "/shutdown";
    writeFile(script, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + tmp.path("args") + "'\nexit " +
                          std::to_string(exitStatus) + "\n");
    ::chmod(script.c_str(), 0755);
  }

  std::string bin;
  std::optional<velmorin::testing::ScopedEnv> pathEnv;
  // SetUp hands out its address, so it has to outlive the scheduler that uses it.
  PlatformShutdown platformShutdown;
};

class ShutdownStepTest : public ShutdownTest, public ::testing::WithParamInterface<ShutdownCase> {};

TEST_P(ShutdownStepTest, AfterADoneTaskWithTheWish) {
  const ShutdownCase& c = GetParam();
  writeFake(c.exitStatus);
  build();
  model::Task t = addFolderTask("t");
  writeTree(t, {"a.txt"});
  t.ShutdownAfter = true;
  store->Upsert(t);
  if (c.otherStatus) {
    model::Task other = addFolderTask("other", *c.otherStatus);
    other.ShutdownAfter = true;
    store->Upsert(other);
  }
  addFolderTask("plain", model::TaskStatus::Pending);  // no wish: never blocks a shutdown

  engine.holds.hold("mid:t");
  ASSERT_TRUE(sched->Submit("t", false));
  ASSERT_TRUE(engine.holds.waitReached("mid:t"));
  // The wish changes in the store while the run is held inside its copy. Expecting no event then
  // shows that the stored wish counts at the end, not the one the run began with.
  if (c.switchOffDuringRun) {
    store->Update("t", [](model::Task& s) {
      s.ShutdownAfter = false;
      return true;
    });
  }
  engine.holds.release("mid:t");
  EXPECT_EQ(events.waitEnd("t").Status, model::TaskStatus::Done);
  sched.reset();  // the step runs before the run's clean-up

  // All shutdown events are gathered, so a second one, or a conflict next to a schedule, fails the
  // size check below.
  std::vector<Sent> shutdownEvents;
  for (auto& s : events.since()) {
    if (s.name.starts_with("shutdown:")) shutdownEvents.push_back(s);
  }
  if (c.expectEvent.empty()) {
    EXPECT_TRUE(shutdownEvents.empty());
  } else {
    ASSERT_EQ(shutdownEvents.size(), 1u);
    EXPECT_EQ(shutdownEvents[0].name, c.expectEvent);
    if (auto* p = std::get_if<ShutdownScheduledPayload>(&shutdownEvents[0].payload)) {
      EXPECT_EQ(*p, (ShutdownScheduledPayload{60, "t"}));
      std::string json;
      appendJson(json, *p);
      EXPECT_EQ(json, R"({"delaySec":60,"taskId":"t"})");
    } else {
      // std::get throws if the payload is neither of the two types, which fails the test as well.
      auto& conflict = std::get<ShutdownConflictPayload>(shutdownEvents[0].payload);
      EXPECT_EQ(conflict.TaskID, "t");
      EXPECT_TRUE(conflict.Message.starts_with(c.expectMessagePrefix)) << conflict.Message;
    }
  }
  const bool called = std::filesystem::exists(tmp.path("args"));
  EXPECT_EQ(called, c.expectCalled);
  if (called) {
    // One argument per line: the program counts in minutes, so +1 is the 60 seconds the payload
    // announces.
    EXPECT_EQ(readFile(tmp.path("args")), "-P\n+1\n");
  }
}

// Another task with the wish blocks the shutdown while it is pending or interrupted, but not once
// it is done or failed.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShutdownStepTest,
    ::testing::Values(
        ShutdownCase{"OnlyTaskWithWish", std::nullopt, 0, false, "shutdown:scheduled", "", true},
        ShutdownCase{"OtherPending", model::TaskStatus::Pending, 0, false, "shutdown:conflict",
                     "存在其他勾选了完成后关机的未完成任务，已跳过自动关机", false},
        ShutdownCase{"OtherInterrupted", model::TaskStatus::Interrupted, 0, false,
                     "shutdown:conflict", "存在其他勾选了完成后关机的未完成任务，已跳过自动关机",
                     false},
        ShutdownCase{"OtherDone", model::TaskStatus::Done, 0, false, "shutdown:scheduled", "",
                     true},
        ShutdownCase{"OtherFailed", model::TaskStatus::Failed, 0, false, "shutdown:scheduled", "",
                     true},
        ShutdownCase{"ProgramFails", std::nullopt, 1, false, "shutdown:conflict",
                     "设置关机失败: ", true},
        ShutdownCase{"WishSwitchedOffDuringRun", std::nullopt, 0, true, "", "", false}),
    [](const auto& info) { return info.param.name; });

// The conflict is counted over all events, so a second attempt would show as 2. The task stays
// done: a failed shutdown does not change the outcome of its run.
TEST_F(ShutdownTest, MissingProgramIsReportedNotRetried) {
  build();  // no fake written: PATH has no shutdown at all
  model::Task t = addFolderTask("t");
  t.ShutdownAfter = true;
  store->Upsert(t);
  ASSERT_TRUE(sched->Submit("t", false));
  EXPECT_EQ(events.waitEnd("t").Status, model::TaskStatus::Done);
  sched.reset();
  auto names = events.names();
  EXPECT_EQ(std::count(names.begin(), names.end(), "shutdown:conflict"), 1);
  EXPECT_EQ(stored("t").Status, model::TaskStatus::Done);
}

}  // namespace
}  // namespace velmorin::scheduler::testing
