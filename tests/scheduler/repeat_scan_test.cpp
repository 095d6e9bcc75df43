// The due-time scan and repeating schedules: each moment starts the task whatever its status
// and moves its ScheduleAt on to the next one; a run still going lets its moment pass;
// moments missed while the program was closed start the task once.
#include <nlohmann/json.hpp>

#include "support.hpp"

namespace velmorin::scheduler::testing {
namespace {

// 2030-03-17T12:00:00Z.
const model::Moment kStart{1'899'979'200, 0, 0};
constexpr int64_t kHour = 3600;

model::Moment plus(const model::Moment& m, int64_t seconds, int32_t nanos = 0) {
  return {m.unixSeconds + seconds, nanos, 0};
}

model::RepeatRule everyHours(int64_t n) { return {model::RepeatKind::Hourly, "", {}, n}; }

class RepeatScanTest : public SchedulerTest {
 protected:
  void SetUp() override {
    SchedulerTest::SetUp();
    build([this](Deps& d) {
      d.now = [this] {
        std::lock_guard lock(clockMu);
        return clock;
      };
      d.zone = [](int64_t) { return int32_t{8 * 3600}; };
    });
  }
  void setNow(model::Moment m) {
    std::lock_guard lock(clockMu);
    clock = m;
  }
  model::Task addRepeating(const std::string& id, model::TaskStatus status, model::RepeatRule rule,
                           std::optional<model::Moment> next) {
    model::Task t = addFolderTask(id, status);
    writeTree(t, {"a.txt"}, false);
    t.Repeat = std::move(rule);
    t.ScheduleAt = next;
    store->Upsert(t);
    return t;
  }
  // ScheduleAt as the task file holds it.
  nlohmann::json fileScheduleAt(const std::string& id) {
    auto file = nlohmann::json::parse(readFile(store->path()));
    for (const auto& t : file["tasks"]) {
      if (t["id"] == id) return t["scheduleAt"];
    }
    return "missing";
  }

  std::mutex clockMu;
  model::Moment clock = kStart;
};

TEST_F(RepeatScanTest, EachMomentStartsTheTaskAndMovesOnToTheNext) {
  const model::Moment first = plus(kStart, 0);
  addRepeating("r", model::TaskStatus::Done, everyHours(6), first);

  setNow(plus(first, 0, 300'000'000));
  sched->ScanDue();
  EXPECT_EQ(finish("r").Status, model::TaskStatus::Done);
  EXPECT_EQ(stored("r").ScheduleAt, plus(first, 6 * kHour));
  // Written at once: a crash now must not start the same moment again.
  EXPECT_EQ(fileScheduleAt("r"), "2030-03-18T02:00:00+08:00");

  // Nothing more until the next moment comes.
  sched->ScanDue();
  setNow(plus(first, 6 * kHour - 1));
  sched->ScanDue();
  EXPECT_EQ(engine.calls("r"), 1);

  // The run after a "done" one starts afresh and finds what changed since.
  writeFile(stored("r").SourceDir + "/b.txt", "new");
  const size_t mark = events.mark();
  setNow(plus(first, 6 * kHour));
  sched->ScanDue();
  EXPECT_EQ(finish("r", mark).Status, model::TaskStatus::Done);
  EXPECT_EQ(engine.calls("r"), 2);
  EXPECT_EQ(readFile(stored("r").TargetDir + "/b.txt"), "new");
  EXPECT_EQ(stored("r").ScheduleAt, plus(first, 12 * kHour));
}

TEST_F(RepeatScanTest, ARunStillGoingAtItsNextMomentIsNotStartedTwice) {
  addRepeating("slow", model::TaskStatus::Pending, everyHours(1), kStart);
  engine.holds.hold("enter:slow");
  sched->ScanDue();
  ASSERT_TRUE(engine.holds.waitReached("enter:slow"));
  EXPECT_EQ(stored("slow").ScheduleAt, plus(kStart, kHour));

  // Its next moment comes while it still runs: the moment passes, the one after is set.
  setNow(plus(kStart, kHour, 1));
  sched->ScanDue();
  sched->ScanDue();
  EXPECT_EQ(stored("slow").ScheduleAt, plus(kStart, 2 * kHour));
  EXPECT_EQ(engine.calls("slow"), 1);

  engine.holds.release("enter:slow");
  EXPECT_EQ(finish("slow").Status, model::TaskStatus::Done);
  EXPECT_EQ(engine.calls("slow"), 1);
  EXPECT_EQ(events.statuses("slow").size(), 2u);  // "running", "done"
}

TEST_F(RepeatScanTest, MomentsMissedWhileClosedStartTheTaskOnceAndKeepTheGrid) {
  // Five moments passed (every 6 hours since 30 hours ago); the next is 6 hours on.
  addRepeating("missed", model::TaskStatus::Done, everyHours(6), plus(kStart, -30 * kHour));
  setNow(plus(kStart, 0, 1));
  sched->ScanDue();
  EXPECT_EQ(finish("missed").Status, model::TaskStatus::Done);
  sched->ScanDue();
  EXPECT_EQ(engine.calls("missed"), 1);
  EXPECT_EQ(stored("missed").ScheduleAt, plus(kStart, 6 * kHour));
}

TEST_F(RepeatScanTest, EveryStatusWithoutALiveRunStarts) {
  for (const model::TaskStatus status :
       {model::TaskStatus::Failed, model::TaskStatus::Paused, model::TaskStatus::Interrupted}) {
    const std::string id(model::toText(status));
    addRepeating(id, status, everyHours(2), plus(kStart, -1));
  }
  sched->ScanDue();
  for (const char* id : {"failed", "paused", "interrupted"}) {
    EXPECT_EQ(finish(id).Status, model::TaskStatus::Done) << id;
    EXPECT_EQ(stored(id).ScheduleAt, plus(kStart, 2 * kHour - 1)) << id;
  }
}

TEST_F(RepeatScanTest, ARuleWithoutItsNextMomentGetsOneAndWaitsForIt) {
  // Daily at 02:00 in the scan's zone (+08:00); 12:00Z is 20:00 there.
  addRepeating("daily", model::TaskStatus::Done, {model::RepeatKind::Daily, "02:00", {}, 0},
               std::nullopt);
  sched->ScanDue();
  const auto next = stored("daily").ScheduleAt;
  ASSERT_TRUE(next);
  EXPECT_EQ(next->toRFC3339(), "2030-03-18T02:00:00+08:00");
  EXPECT_EQ(engine.calls("daily"), 0);
  setNow(*next);
  sched->ScanDue();
  EXPECT_EQ(finish("daily").Status, model::TaskStatus::Done);
  EXPECT_EQ(stored("daily").ScheduleAt->toRFC3339(), "2030-03-19T02:00:00+08:00");
}

TEST_F(RepeatScanTest, ARuleThatCannotFireLeavesTheTaskAsAOneTimeSchedule) {
  model::RepeatRule broken{model::OrText<model::RepeatKind>::fromText("month"), "02:00", {}, 0};
  addRepeating("pendingBroken", model::TaskStatus::Pending, broken, plus(kStart, -1));
  addRepeating("doneBroken", model::TaskStatus::Done, broken, plus(kStart, -1));
  sched->ScanDue();
  EXPECT_EQ(finish("pendingBroken").Status, model::TaskStatus::Done);
  EXPECT_EQ(engine.calls("doneBroken"), 0);
  // Kept as it was read; only the run changed the task.
  EXPECT_EQ(stored("pendingBroken").Repeat, broken);
  EXPECT_EQ(stored("doneBroken").ScheduleAt, plus(kStart, -1));
}

}  // namespace
}  // namespace velmorin::scheduler::testing
