// Admission and the run itself: slots, statuses, persisted progress, file logs.
#include <nlohmann/json.hpp>

#include "scheduler/texts.hpp"
#include "support.hpp"

namespace velmorin::scheduler::testing {
namespace {

using ::testing::ElementsAre;

// Drives a Scheduler over a store in a temporary folder and the copy engine, stopping run threads
// at hold points so that the state in the middle of a run can be examined. A test sets its holds,
// submits, waits until a point is reached, checks the stored task and the events sent, then
// releases the point and waits for the event that ends the run. Holds have to be set before
// Submit, since the run thread may pass the point at once. The parameterized cases issue commands
// that are refused and check that neither the store nor the event list changes.
class RunTest : public SchedulerTest {};

TEST_F(RunTest, TwoRunsCopyWhileAThirdWaitsRunning) {
  build();
  for (const char* id : {"a", "b", "c"}) {
    writeTree(addFolderTask(id), {"one.txt"}, false);
    engine.holds.hold(std::string("enter:") + id);
  }
  ASSERT_TRUE(sched->Submit("a", false));
  ASSERT_TRUE(sched->Submit("b", false));
  ASSERT_TRUE(engine.holds.waitReached("enter:a"));
  ASSERT_TRUE(engine.holds.waitReached("enter:b"));

  const size_t before = events.mark();
  ASSERT_TRUE(sched->Submit("c", false));
  // Admitted: stored and announced "running" at once, with no slot to copy in.
  EXPECT_EQ(stored("c").Status, model::TaskStatus::Running);
  EXPECT_THAT(events.statuses("c", before),
              ElementsAre(StatusPayload{"c", model::TaskStatus::Running, ""}));
  EXPECT_TRUE(sched->IsRunning());
  // The engine counts a call before it stops at the enter point, so 0 shows that c has not reached
  // the engine at all, not that it is being held there.
  EXPECT_EQ(engine.calls("c"), 0);
  // Waiting for a slot counts as running: a second Submit of c is refused although nothing of it
  // has been copied.
  EXPECT_EQ(sched->Submit("c", false).error().message(), texts::TaskRunning);

  engine.holds.release("enter:a");
  EXPECT_EQ(events.waitEnd("a").Status, model::TaskStatus::Done);
  ASSERT_TRUE(engine.holds.waitReached("enter:c"));  // a's slot went to c
  engine.holds.release("enter:b");
  engine.holds.release("enter:c");
  EXPECT_EQ(events.waitEnd("b").Status, model::TaskStatus::Done);
  EXPECT_EQ(events.waitEnd("c").Status, model::TaskStatus::Done);
  // An end event can arrive before the run's clean-up has reported the busy state. Destroying the
  // scheduler waits for every run, so the last report is in before lastBusy reads it.
  sched.reset();
  EXPECT_FALSE(lastBusy());
  EXPECT_EQ(readFile(tmp.path("dst/c/one.txt")), "content of one.txt");
}

TEST_F(RunTest, SlotsGoOutInAdmissionOrder) {
  build();
  const std::vector<std::string> ids = {"a", "b", "c", "d", "e"};
  for (const auto& id : ids) {
    addFolderTask(id);
    engine.holds.hold("enter:" + id);
  }
  ASSERT_TRUE(sched->Submit("a", false));
  ASSERT_TRUE(sched->Submit("b", false));
  ASSERT_TRUE(engine.holds.waitReached("enter:a"));
  ASSERT_TRUE(engine.holds.waitReached("enter:b"));
  for (const char* id : {"c", "d", "e"}) ASSERT_TRUE(sched->Submit(id, false));

  // Each freed slot goes to the longest waiting run.
  engine.holds.release("enter:b");
  ASSERT_TRUE(engine.holds.waitReached("enter:c"));
  engine.holds.release("enter:c");
  ASSERT_TRUE(engine.holds.waitReached("enter:d"));
  // Until here a has kept its slot while the other one passed from b to c to d; now a's slot is
  // the one that e gets.
  engine.holds.release("enter:a");
  ASSERT_TRUE(engine.holds.waitReached("enter:e"));
  engine.holds.releaseAll();
  for (const auto& id : ids) EXPECT_EQ(events.waitEnd(id).Status, model::TaskStatus::Done);
  auto order = engine.entered();
  // a and b start on two free slots and may enter in either order, so the first two entries are
  // skipped and only the three that had to wait are compared.
  EXPECT_THAT(std::vector(order.begin() + 2, order.end()), ElementsAre("c", "d", "e"));
}

struct RefusalCase {
  std::string name;
  std::function<Status(Scheduler&)> call;
  std::string_view text;
};

class SubmitRefusalTest : public SchedulerTest,
                          public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(SubmitRefusalTest, RefusesAndChangesNothing) {
  build();
  addFolderTask("paused", model::TaskStatus::Paused);
  addFolderTask("done", model::TaskStatus::Done);
  // Stored as running but never submitted, so no live run stands behind it, unlike live below,
  // which is held inside a real run. The cases use both, since a command may be refused on either
  // ground.
  addFolderTask("running", model::TaskStatus::Running);
  addFolderTask("live");
  engine.holds.hold("enter:live");
  ASSERT_TRUE(sched->Submit("live", false));
  ASSERT_TRUE(engine.holds.waitReached("enter:live"));
  const auto before = store->List();
  const size_t mark = events.mark();

  const Status s = GetParam().call(*sched);
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().message(), GetParam().text);
  EXPECT_EQ(store->List(), before);
  EXPECT_TRUE(events.since(mark).empty());
}

// For a task stored as running without a live run, Restart answers with RunningCancelFirst, while
// RunNow gives TaskRunning, the same text as for a live run.
INSTANTIATE_TEST_SUITE_P(
    Commands, SubmitRefusalTest,
    ::testing::Values(
        RefusalCase{"SubmitLive", [](Scheduler& s) { return s.Submit("live", true); },
                    texts::TaskRunning},
        RefusalCase{"SubmitUnknown", [](Scheduler& s) { return s.Submit("nope", false); },
                    texts::TaskNotFound},
        RefusalCase{"PauseIdle", [](Scheduler& s) { return s.Pause("paused"); },
                    texts::TaskNotRunning},
        RefusalCase{"CancelIdle", [](Scheduler& s) { return s.Cancel("done"); },
                    texts::TaskNotRunning},
        RefusalCase{"ResumeDone", [](Scheduler& s) { return s.Resume("done"); },
                    texts::OnlyPausedResumable},
        RefusalCase{"ResumeUnknown", [](Scheduler& s) { return s.Resume("nope"); },
                    texts::TaskNotFound},
        RefusalCase{"RestartStoredRunning", [](Scheduler& s) { return s.Restart("running"); },
                    texts::RunningCancelFirst},
        RefusalCase{"RestartUnknown", [](Scheduler& s) { return s.Restart("nope"); },
                    texts::TaskNotFound},
        RefusalCase{"RunNowStoredRunning", [](Scheduler& s) { return s.RunNow("running"); },
                    texts::TaskRunning},
        RefusalCase{"RunNowLive", [](Scheduler& s) { return s.RunNow("live"); },
                    texts::TaskRunning},
        RefusalCase{"RunNowUnknown", [](Scheduler& s) { return s.RunNow("nope"); },
                    texts::TaskNotFound}),
    [](const auto& info) { return info.param.name; });

TEST_F(RunTest, UnknownTypeFailsWithItsName) {
  build();
  auto t = addFolderTask("odd");
  t.Type = model::OrText<model::TaskType>::fromText("mirror");
  store->Upsert(t);
  // Admission does not reject the type, so Submit succeeds; the failure shows only in the end
  // event and in LastError.
  ASSERT_TRUE(sched->Submit("odd", false));
  const auto end = events.waitEnd("odd");
  EXPECT_EQ(end, (StatusPayload{"odd", model::TaskStatus::Failed, "未知任务类型: mirror"}));
  EXPECT_EQ(stored("odd").LastError, "未知任务类型: mirror");
  EXPECT_EQ(engine.calls("odd"), 0);
}

TEST_F(RunTest, PersistedStateMatchesTheRunAndFileIsWritten) {
  build();
  auto t = addFolderTask("t");
  writeTree(t, {"a.txt", "sub/b.txt"});
  writeFile(t.SourceDir + "/c.txt", "c");
  // A folder where c.txt should go makes that one file fail.
  writeFile(t.TargetDir + "/c.txt/keep", "x");
  // Switched while the run goes on: persist must leave it alone.
  engine.holds.hold("mid:t");
  ASSERT_TRUE(sched->Submit("t", false));
  ASSERT_TRUE(engine.holds.waitReached("mid:t"));
  // Changes only the stored task; the run works on its own copy, which still has the old name.
  store->Update("t", [](model::Task& s) {
    s.Name = "renamed";
    return true;
  });
  engine.holds.release("mid:t");
  // One failed file does not fail the task: the run ends as done, with the file listed in
  // FailedKeys.
  EXPECT_EQ(events.waitEnd("t").Status, model::TaskStatus::Done);

  const model::Task s = stored("t");
  EXPECT_EQ(s.Name, "renamed");
  ASSERT_TRUE(s.DoneKeys);
  EXPECT_THAT(s.DoneKeys->keys(), ElementsAre("a.txt", "big.bin", "sub/b.txt"));
  EXPECT_FALSE(s.SkippedKeys);  // no elements: stored absent
  ASSERT_TRUE(s.FailedKeys);
  EXPECT_EQ(s.FailedKeys->size(), 1u);
  EXPECT_TRUE(s.FailedKeys->contains("c.txt"));
  // a.txt, sub/b.txt, big.bin and c.txt make 4; c.txt fails, which leaves 3 done.
  EXPECT_EQ(s.Stats.FilesTotal, 4);
  EXPECT_EQ(s.Stats.FilesDone, 3);
  EXPECT_EQ(s.LastError, "");
  // The run's own Flush wrote the final state.
  auto file = nlohmann::json::parse(readFile(store->path()));
  EXPECT_EQ(file["tasks"][0]["status"], "done");
  EXPECT_EQ(file["tasks"][0]["doneKeys"].size(), 3u);
  EXPECT_TRUE(sched->FileLog("t").empty());  // dropped on "done"
}

TEST_F(RunTest, FailedKeysPresentFromAdmissionOn) {
  build();
  writeTree(addFolderTask("t"), {"a.txt"});
  engine.holds.hold("enter:t");
  ASSERT_TRUE(sched->Submit("t", false));
  ASSERT_TRUE(engine.holds.waitReached("enter:t"));
  const model::Task s = stored("t");
  EXPECT_EQ(s.Status, model::TaskStatus::Running);
  // Present but empty differs from absent here: FailedKeys is already set when the run enters the
  // engine, while DoneKeys has no value yet.
  ASSERT_TRUE(s.FailedKeys);
  EXPECT_TRUE(s.FailedKeys->empty());
  EXPECT_FALSE(s.DoneKeys);
  engine.holds.release("enter:t");
  events.waitEnd("t");
}

TEST_F(RunTest, FileListRunMirrorsItemsAndFailures) {
  build();
  model::Task t = addFolderTask("f");
  t.Type = model::TaskType::Files;
  writeFile(tmp.path("in/one.txt"), "1");
  writeFile(tmp.path("in/two.txt"), "2");
  t.Items = std::vector<model::FileItem>{
      {tmp.path("in/one.txt"), tmp.path("out"), "", true},  // done in an earlier run
      {tmp.path("in/missing.txt"), tmp.path("out"), "", false},
      {tmp.path("in/two.txt"), tmp.path("out"), "renamed.txt", false},
  };
  t.Status = model::TaskStatus::Paused;
  store->Upsert(t);
  ASSERT_TRUE(sched->Resume("f"));
  EXPECT_EQ(events.waitEnd("f").Status, model::TaskStatus::Done);

  const model::Task s = stored("f");
  ASSERT_TRUE(s.Items);
  EXPECT_TRUE((*s.Items)[0].Done);
  EXPECT_FALSE((*s.Items)[1].Done);
  EXPECT_TRUE((*s.Items)[2].Done);
  ASSERT_TRUE(s.FailedKeys);
  EXPECT_EQ(s.FailedKeys->size(), 1u);
  // A file-list run keys its failures by the full source path; a folder run uses the path relative
  // to the source folder, such as c.txt.
  EXPECT_TRUE(s.FailedKeys->contains(tmp.path("in/missing.txt")));
  EXPECT_EQ(readFile(tmp.path("out/renamed.txt")), "2");
}

TEST_F(RunTest, TaskDeletedMidRunIsNotBroughtBack) {
  build();
  writeTree(addFolderTask("t"), {"a.txt", "z.txt"});
  engine.holds.hold("mid:t");
  ASSERT_TRUE(sched->Submit("t", false));
  ASSERT_TRUE(engine.holds.waitReached("mid:t"));
  ASSERT_TRUE(store->Delete("t"));
  engine.holds.release("mid:t");

  EXPECT_EQ(events.waitEnd("t"), (StatusPayload{"t", model::TaskStatus::Done, ""}));
  // Saving progress must only update an existing entry; inserting a missing one would bring the
  // deleted task back.
  EXPECT_FALSE(store->Get("t"));
  auto file = nlohmann::json::parse(readFile(store->path()));
  EXPECT_TRUE(file["tasks"].empty());
  EXPECT_EQ(readFile(tmp.path("dst/t/z.txt")), "content of z.txt");  // the run went on
}

TEST_F(RunTest, FileLogKeepsTheNewest2000) {
  build();
  model::Task t = addFolderTask("t");
  char name[16];
  for (int i = 0; i < 2002; ++i) {
    std::snprintf(name, sizeof name, "f%04d", i);
    writeFile(t.SourceDir + "/" + name, i == 2001 ? bigContent() : std::string());
  }
  // Pause as the 2001st file is reported, so that the run ends keeping its log. The last
  // file is large: it waits for every file ahead of it to be recorded (small files are
  // copied while earlier ones are still being recorded), so the pause comes before it starts.
  int seen = 0;
  // Called on the run thread after the event has reached the scheduler, so Pause is issued from
  // inside the run it pauses and cannot wait for that run to end.
  engine.afterFile = [&](const copier::FileEvent&) {
    if (++seen == 2001) (void)sched->Pause("t");
  };
  ASSERT_TRUE(sched->Submit("t", false));
  EXPECT_EQ(events.waitEnd("t").Status, model::TaskStatus::Paused);

  const auto log = sched->FileLog("t");
  // The 2001 reports are f0000 to f2000; the limit of 2000 pushes out f0000, so the log starts at
  // f0001.
  ASSERT_EQ(log.size(), 2000u);
  EXPECT_EQ(log.front().RelPath, "f0001");
  EXPECT_EQ(log.back().RelPath, "f2000");
  EXPECT_EQ(events.filePaths("t").size(), 2001u);  // every record was still sent
  sched->ForgetFileLog("t");
  EXPECT_TRUE(sched->FileLog("t").empty());
}

}  // namespace
}  // namespace velmorin::scheduler::testing
