// The record of every ended run: one per ending (done, failed, paused, cancelled, stopped
// with the program), told before the run's status event, with the run's own counts and its
// first failures; the tally the task carries while its run is live; and the record of a run
// a crash cut short, made at the next start from that tally.
#include <filesystem>

#include "support.hpp"

namespace velmorin::scheduler::testing {
namespace {

namespace fs = std::filesystem;

class HistoryTest : public SchedulerTest {
 protected:
  void buildRecording() {
    build([this](Deps& d) {
      d.recordRun = [this](const model::RunRecord& r) {
        std::lock_guard lock(recordsMu);
        records.push_back(r);
        // How many events had gone out when the run was recorded.
        eventsBefore.push_back(events.names().size());
      };
    });
  }
  std::vector<model::RunRecord> recorded() {
    std::lock_guard lock(recordsMu);
    return records;
  }

  std::mutex recordsMu;
  std::vector<model::RunRecord> records;
  std::vector<size_t> eventsBefore;
};

struct EndCase {
  std::string name;
  std::string how;            // what ends the run held inside big.bin
  model::TaskStatus status;   // the task's status after it
  model::RunOutcome outcome;  // the record's
  int64_t copied;             // a.txt and, once it is finished, big.bin
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class RunEndTest : public HistoryTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(RunEndTest, IsRecordedOnceBeforeItsStatusWithTheRunsCounts) {
  const EndCase& c = GetParam();
  buildRecording();
  model::Task t = addFolderTask("t");
  writeTree(t, {"a.txt", "c.txt", "d.txt"});
  // A folder where d.txt should go: that file fails.
  writeFile(t.TargetDir + "/d.txt/in-the-way", "x");
  const model::Moment before = model::Moment::now();
  model::Task live;
  if (c.how == "fail") {
    // The source is gone when the run begins.
    fs::remove_all(t.SourceDir);
    ASSERT_TRUE(sched->Submit("t", false));
  } else {
    engine.holds.hold("mid:t");
    ASSERT_TRUE(sched->Submit("t", false));
    ASSERT_TRUE(engine.holds.waitReached("mid:t"));
    // While the run is live its task carries the tally: a.txt is copied.
    live = stored("t");
    ASSERT_TRUE(live.Run);
    EXPECT_EQ(live.Run->Copied, 1);
    EXPECT_GE(live.Run->Start, before);
  }

  if (c.how == "pause") {
    ASSERT_TRUE(sched->Pause("t"));
  }
  if (c.how == "cancel") {
    ASSERT_TRUE(sched->Cancel("t"));
  }
  if (c.how == "stop") sched->Stop();
  engine.holds.release("mid:t");
  EXPECT_EQ(finish("t").Status, c.status);

  const auto recs = recorded();
  ASSERT_EQ(recs.size(), 1u);
  const model::RunRecord& r = recs[0];
  EXPECT_EQ(r.TaskID, "t");
  EXPECT_EQ(r.Name, "t");
  EXPECT_EQ(r.Outcome, c.outcome);
  if (live.Run) {
    EXPECT_EQ(r.Start, live.Run->Start);
  }
  EXPECT_GE(r.Start, before);
  EXPECT_GE(r.End, r.Start);
  EXPECT_EQ(r.Copied, c.copied);
  EXPECT_EQ(r.Verified, 0);
  if (c.how == "none") {
    EXPECT_EQ(r.Copied, 3);
    EXPECT_EQ(r.Failed, 1);
    EXPECT_EQ(r.Bytes, static_cast<int64_t>(bigContent().size() + 2 * 16));
    ASSERT_EQ(r.Failures.size(), 1u);
    EXPECT_EQ(r.Failures[0].Key, "d.txt");
    EXPECT_FALSE(r.Failures[0].Error.empty());
  }
  // The status event came after the record: a page that asks at the status finds it.
  const auto names = events.names();
  std::lock_guard lock(recordsMu);
  EXPECT_EQ(names.at(names.size() - 1), "task:status");
  EXPECT_LT(eventsBefore[0], names.size());
  // The tally leaves the task with its run.
  EXPECT_FALSE(stored("t").Run);
}

INSTANTIATE_TEST_SUITE_P(
    Endings, RunEndTest,
    ::testing::Values(
        EndCase{"Done", "none", model::TaskStatus::Done, model::RunOutcome::Done, 3},
        EndCase{"Failed", "fail", model::TaskStatus::Failed, model::RunOutcome::Failed, 0},
        EndCase{"Paused", "pause", model::TaskStatus::Paused, model::RunOutcome::Paused, 2},
        EndCase{"Cancelled", "cancel", model::TaskStatus::Interrupted, model::RunOutcome::Cancelled,
                1},
        EndCase{"StoppedWithTheProgram", "stop", model::TaskStatus::Interrupted,
                model::RunOutcome::Interrupted, 1}),
    [](const auto& info) { return info.param.name; });

// A verified run's copies are counted as verified while the run is live and in its record.
TEST_F(HistoryTest, AVerifiedRunCountsItsVerifiedCopies) {
  buildRecording();
  model::Task t = addFolderTask("t");
  t.Options.Verify = true;
  store->Upsert(t);
  writeTree(t, {"a.txt", "c.txt"});
  engine.holds.hold("mid:t");
  ASSERT_TRUE(sched->Submit("t", false));
  ASSERT_TRUE(engine.holds.waitReached("mid:t"));
  const model::Task live = stored("t");
  ASSERT_TRUE(live.Run);
  EXPECT_GE(live.Run->Copied, 1);
  EXPECT_EQ(live.Run->Verified, live.Run->Copied);
  engine.holds.release("mid:t");
  EXPECT_EQ(finish("t").Status, model::TaskStatus::Done);
  const auto recs = recorded();
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0].Copied, 3);
  EXPECT_EQ(recs[0].Verified, 3);
}

TEST_F(HistoryTest, KeepsTheFirstHundredFailuresAndCountsThemAll) {
  buildRecording();
  model::Task t = addFolderTask("t");
  for (int i = 0; i < 105; ++i) {
    const std::string name = "f" + std::to_string(1000 + i) + ".txt";
    writeFile(t.SourceDir + "/" + name, "x");
    writeFile(t.TargetDir + "/" + name + "/in-the-way", "x");
  }
  ASSERT_TRUE(sched->Submit("t", false));
  EXPECT_EQ(finish("t").Status, model::TaskStatus::Done);
  const auto recs = recorded();
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0].Failed, 105);
  ASSERT_EQ(recs[0].Failures.size(), model::MaxRunFailures);
  EXPECT_EQ(recs[0].Failures.front().Key, "f1000.txt");
  EXPECT_EQ(recs[0].Failures.back().Key, "f1099.txt");
}

TEST_F(HistoryTest, AFileListRunNamesItsFailuresByTheirSourcePaths) {
  buildRecording();
  model::Task t = addFolderTask("t");
  t.Type = model::TaskType::Files;
  writeFile(tmp.path("in/a.txt"), "a");
  writeFile(tmp.path("in/b.txt"), "b");
  writeFile(tmp.path("out/b.txt/in-the-way"), "x");
  t.Items = std::vector<model::FileItem>{{tmp.path("in/a.txt"), tmp.path("out"), "", false},
                                         {tmp.path("in/b.txt"), tmp.path("out"), "", false}};
  store->Upsert(t);
  ASSERT_TRUE(sched->Submit("t", false));
  EXPECT_EQ(finish("t").Status, model::TaskStatus::Done);
  const auto recs = recorded();
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0].Copied, 1);
  EXPECT_EQ(recs[0].Bytes, 1);
  ASSERT_EQ(recs[0].Failures.size(), 1u);
  EXPECT_EQ(recs[0].Failures[0].Key, tmp.path("in/b.txt"));
}

TEST_F(HistoryTest, ARunCutShortIsRecordedAtRecoveryFromItsTally) {
  buildRecording();
  model::Task t = addFolderTask("cut", model::TaskStatus::Running);
  const model::Moment start = *model::parseRFC3339("2026-12-30T08:00:00.25+08:00");
  t.Run = model::RunTally{start, 7, 2, 1, 0, 4096};
  store->Upsert(t);
  const model::Moment lastSeen = stored("cut").UpdatedAt;
  // A task file of an older program: no tally.
  addFolderTask("old", model::TaskStatus::Running);
  const model::Moment oldSeen = stored("old").UpdatedAt;

  sched->RecoverOnStartup();

  const auto recs = recorded();
  ASSERT_EQ(recs.size(), 2u);
  EXPECT_EQ(
      recs[0],
      (model::RunRecord{
          "cut", "cut", start, lastSeen, model::RunOutcome::Interrupted, 7, 2, 1, 0, 4096, {}}));
  EXPECT_EQ(
      recs[1],
      (model::RunRecord{
          "old", "old", oldSeen, oldSeen, model::RunOutcome::Interrupted, 0, 0, 0, 0, 0, {}}));
  EXPECT_FALSE(stored("cut").Run);
  EXPECT_EQ(stored("cut").Status, model::TaskStatus::Interrupted);
  // Only once: the task is no longer stored running.
  sched->RecoverOnStartup();
  EXPECT_EQ(recorded().size(), 2u);
}

}  // namespace
}  // namespace velmorin::scheduler::testing
