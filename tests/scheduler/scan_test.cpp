// The due-time scan, recovery at start-up, and Stop at program exit.
#include <nlohmann/json.hpp>

#include "support.hpp"

namespace velmorin::scheduler::testing {
namespace {

using ::testing::ElementsAre;

// Runs the scheduler on a clock fixed at kNow, so that whether a task is due depends only on its
// stored status and moment. Tasks are stored first; then one scan is made by hand, the scan loop
// is started, or recovery is run, and the tests check which tasks were submitted, repaired or
// offered. The last test uses no schedule: it stops the scheduler while two runs are held in
// mid-file and a third waits for a slot.
const model::Moment kNow{1'900'000'000, 500, 3600};

// Keeps kNow's nanoseconds, so the result is a whole number of seconds away: offset(-60) has
// 1'899'999'940 seconds and the same 500 nanoseconds.
model::Moment offset(int64_t seconds) { return {kNow.unixSeconds + seconds, kNow.nanos, 0}; }

class ScanTest : public SchedulerTest {
 protected:
  void addScheduled(const std::string& id, model::TaskStatus status,
                    std::optional<model::Moment> when) {
    model::Task t = addFolderTask(id, status);
    t.ScheduleAt = when;
    store->Upsert(t);
  }
};

TEST_F(ScanTest, SubmitsOnlyPendingTasksWhoseMomentHasCome) {
  build([](Deps& d) { d.now = [] { return kNow; }; });
  addScheduled("past", model::TaskStatus::Pending, offset(-60));
  addScheduled("exact", model::TaskStatus::Pending, kNow);
  addScheduled("future", model::TaskStatus::Pending, offset(1));
  addScheduled("unscheduled", model::TaskStatus::Pending, std::nullopt);
  addScheduled("paused", model::TaskStatus::Paused, offset(-60));
  addScheduled("done", model::TaskStatus::Done, offset(-60));

  sched->ScanDue();
  for (const char* id : {"past", "exact"})
    EXPECT_EQ(events.waitEnd(id).Status, model::TaskStatus::Done) << id;
  for (const char* id : {"future", "unscheduled", "paused", "done"}) {
    EXPECT_EQ(engine.calls(id), 0) << id;
    // A task admitted but still waiting for a slot would also show 0 engine calls; the missing
    // "running" event is what proves it was not submitted.
    EXPECT_TRUE(events.statuses(id).empty()) << id;
  }
}

TEST_F(ScanTest, StartedScanSubmitsADueTaskExactlyOnce) {
  // Each scan reads the clock once; the run is held until three more scans have seen it.
  struct Scans {
    std::mutex mu;
    std::condition_variable cv;
    int count = 0;
  };
  // Shared ownership, because the scheduler keeps the clock function and lives until TearDown,
  // after this function's locals are gone.
  auto scans = std::make_shared<Scans>();
  build([scans](Deps& d) {
    d.scanPeriod = std::chrono::milliseconds(1);
    d.now = [scans] {
      std::lock_guard lock(scans->mu);
      ++scans->count;
      scans->cv.notify_all();
      return kNow;
    };
  });
  addScheduled("due", model::TaskStatus::Pending, offset(-1));
  engine.holds.hold("enter:due");
  sched->Start();
  ASSERT_TRUE(engine.holds.waitReached("enter:due"));
  {
    std::unique_lock lock(scans->mu);
    const int seen = scans->count;
    // The wait gives up the lock, which the clock needs in order to count. With seen at 5, it ends
    // when count reaches 8.
    ASSERT_TRUE(scans->cv.wait_for(lock, kGuard, [&] { return scans->count >= seen + 3; }));
  }
  engine.holds.release("enter:due");
  EXPECT_EQ(events.waitEnd("due").Status, model::TaskStatus::Done);
  sched->Stop();
  EXPECT_EQ(engine.calls("due"), 1);
  EXPECT_EQ(events.statuses("due").size(), 2u);  // "running", "done"
}

TEST_F(ScanTest, RecoveryRepairsRunningAndOffersWhatCanContinue) {
  build([](Deps& d) { d.now = [] { return kNow; }; });
  addScheduled("cut", model::TaskStatus::Running, std::nullopt);
  addScheduled("paused", model::TaskStatus::Paused, std::nullopt);
  addScheduled("done", model::TaskStatus::Done, offset(-60));
  addScheduled("overdue", model::TaskStatus::Pending, offset(-1));
  addScheduled("now", model::TaskStatus::Pending, kNow);  // not strictly earlier
  addScheduled("interrupted", model::TaskStatus::Interrupted, std::nullopt);

  const auto offered = sched->RecoverOnStartup();
  std::vector<std::string> ids;
  for (const auto& t : offered) ids.push_back(t.ID);
  // The task "now" is due for a scan, which accepts an equal moment, but is not offered here;
  // "done" is left out although its moment has passed.
  EXPECT_THAT(ids, ElementsAre("cut", "paused", "overdue", "interrupted"));
  EXPECT_EQ(offered[0].Status, model::TaskStatus::Interrupted);
  EXPECT_EQ(stored("cut").Status, model::TaskStatus::Interrupted);
  // Written at once, not left to the flush loop.
  auto file = nlohmann::json::parse(readFile(store->path()));
  EXPECT_EQ(file["tasks"][0]["status"], "interrupted");
  EXPECT_EQ(engine.calls("cut"), 0);
}

TEST_F(ScanTest, StopCancelsEveryLiveRunAndTheFileHoldsTheirEnd) {
  build();
  for (const char* id : {"a", "b", "c"}) {
    writeTree(addFolderTask(id), {"z.txt"});
    engine.holds.hold(std::string("mid:") + id);
  }
  for (const char* id : {"a", "b", "c"}) ASSERT_TRUE(sched->Submit(id, false));
  ASSERT_TRUE(engine.holds.waitReached("mid:a"));
  ASSERT_TRUE(engine.holds.waitReached("mid:b"));

  // Returns although a and b are still held, so it cannot wait for runs to end; releaseAll comes
  // afterwards to let them finish.
  sched->Stop();
  sched->Stop();  // harmless
  engine.holds.releaseAll();
  for (const char* id : {"a", "b", "c"}) {
    EXPECT_EQ(events.waitEnd(id), (StatusPayload{id, model::TaskStatus::Interrupted, ""})) << id;
  }
  EXPECT_FALSE(engine.holds.reached("mid:c"));  // c never copied: cancelled while waiting
  sched.reset();
  EXPECT_FALSE(lastBusy());
  auto file = nlohmann::json::parse(readFile(store->path()));
  ASSERT_EQ(file["tasks"].size(), 3u);
  for (const auto& t : file["tasks"]) EXPECT_EQ(t["status"], "interrupted") << t["id"];
}

}  // namespace
}  // namespace velmorin::scheduler::testing
