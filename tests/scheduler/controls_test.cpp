// Pause, cancel, resume, restart and run-now on real runs held in the middle of a file;
// the retry of a finished run's failed files.
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include "support.hpp"
#include "support/handoff.hpp"

namespace velmorin::scheduler::testing {
namespace {

using ::testing::ElementsAre;
using velmorin::testing::Handoff;
namespace fs = std::filesystem;

class ControlsTest : public SchedulerTest {
 protected:
  // A task over a.txt, big.bin and c.txt, its run held inside big.bin.
  model::Task startHeldMidFile() {
    build();
    model::Task t = addFolderTask("t");
    writeTree(t, {"a.txt", "c.txt"});
    engine.holds.hold("mid:t");
    EXPECT_TRUE(sched->Submit("t", false));
    EXPECT_TRUE(engine.holds.waitReached("mid:t"));
    return t;
  }
};

// A status this program does not know (one a later version wrote) stays as it is until a
// run replaces it: the task cannot be resumed, a due moment does not start it, and a start
// by hand goes on from the files it recorded, as for every status but "done" and "failed".
TEST_F(ControlsTest, AnUnknownStatusIsKeptAndAStartByHandGoesOn) {
  build();
  model::Task t = addFolderTask("t");
  writeTree(t, {"a.txt", "b.txt"}, false);
  t.Status = model::OrText<model::TaskStatus>::fromText("archived");
  t.DoneKeys = model::KeyList{"a.txt"};
  t.ScheduleAt = model::Moment{model::Moment::now().unixSeconds - 60, 0, 0};
  store->Upsert(t);

  EXPECT_EQ(sched->Resume("t").error().message(), "仅暂停/中断的任务可继续执行");
  sched->ScanDue();
  EXPECT_FALSE(sched->IsRunning());
  EXPECT_TRUE(sched->RecoverOnStartup().empty());
  EXPECT_EQ(stored("t").Status.text(), "archived");

  const size_t mark = events.since().size();
  ASSERT_TRUE(sched->RunNow("t"));
  EXPECT_EQ(finish("t", mark).Status, model::TaskStatus::Done);
  EXPECT_THAT(events.filePaths("t", mark), ElementsAre("b.txt"));
  EXPECT_EQ(stored("t").Status, model::TaskStatus::Done);
}

TEST_F(ControlsTest, PauseMidFileThenResumeFinishesOnlyWhatIsLeft) {
  const model::Task t = startHeldMidFile();
  ASSERT_TRUE(sched->Pause("t"));
  engine.holds.release("mid:t");
  EXPECT_EQ(finish("t"), (StatusPayload{"t", model::TaskStatus::Paused, ""}));

  // The file being copied was finished; the one after it was not started.
  model::Task s = stored("t");
  ASSERT_TRUE(s.DoneKeys);
  EXPECT_THAT(s.DoneKeys->keys(), ElementsAre("a.txt", "big.bin"));
  EXPECT_EQ(readFile(t.TargetDir + "/big.bin"), bigContent());
  EXPECT_FALSE(fs::exists(t.TargetDir + "/c.txt"));
  EXPECT_THAT(relPaths(sched->FileLog("t")), ElementsAre("a.txt", "big.bin"));

  const size_t mark = events.mark();
  ASSERT_TRUE(sched->Resume("t"));
  EXPECT_EQ(events.waitEnd("t", mark).Status, model::TaskStatus::Done);
  EXPECT_THAT(events.filePaths("t", mark), ElementsAre("c.txt"));
  EXPECT_EQ(readFile(t.TargetDir + "/c.txt"), "content of c.txt");
  s = stored("t");
  EXPECT_EQ(s.Stats.FilesDone, 3);
  EXPECT_EQ(s.Stats.FilesTotal, 3);
}

TEST_F(ControlsTest, CancelMidFileThenRunNowContinues) {
  build();
  model::Task t = addFolderTask("t");
  writeTree(t, {"a.txt", "c.txt"});
  writeFile(t.TargetDir + "/big.bin", "old target");
  engine.holds.hold("mid:t");
  ASSERT_TRUE(sched->Submit("t", false));
  ASSERT_TRUE(engine.holds.waitReached("mid:t"));
  ASSERT_TRUE(sched->Cancel("t"));
  engine.holds.release("mid:t");
  EXPECT_EQ(finish("t"), (StatusPayload{"t", model::TaskStatus::Interrupted, ""}));

  // The file being copied was abandoned: the old target stands, no temporary is left.
  EXPECT_EQ(readFile(t.TargetDir + "/big.bin"), "old target");
  EXPECT_FALSE(fs::exists(t.TargetDir + "/big.bin.velmorin-tmp"));
  EXPECT_THAT(stored("t").DoneKeys->keys(), ElementsAre("a.txt"));
  EXPECT_THAT(relPaths(sched->FileLog("t")), ElementsAre("a.txt"));

  const size_t mark = events.mark();
  ASSERT_TRUE(sched->RunNow("t"));
  EXPECT_EQ(events.waitEnd("t", mark).Status, model::TaskStatus::Done);
  EXPECT_THAT(events.filePaths("t", mark), ElementsAre("big.bin", "c.txt"));
  EXPECT_EQ(readFile(t.TargetDir + "/big.bin"), bigContent());
  EXPECT_TRUE(sched->FileLog("t").empty());
}

TEST_F(ControlsTest, RestartDiscardsProgressAndLog) {
  const model::Task t = startHeldMidFile();
  ASSERT_TRUE(sched->Pause("t"));
  engine.holds.release("mid:t");
  EXPECT_EQ(finish("t").Status, model::TaskStatus::Paused);
  ASSERT_FALSE(sched->FileLog("t").empty());

  engine.holds.hold("enter:t");
  const size_t mark = events.mark();
  ASSERT_TRUE(sched->Restart("t"));
  ASSERT_TRUE(engine.holds.waitReached("enter:t"));
  // At admission: the log is gone and the stored progress cleared.
  EXPECT_TRUE(sched->FileLog("t").empty());
  const model::Task s = stored("t");
  EXPECT_FALSE(s.DoneKeys);
  EXPECT_EQ(s.Stats, model::TaskStats{});
  EXPECT_FALSE(engine.lastInput("t").DoneKeys);
  engine.holds.release("enter:t");
  EXPECT_EQ(events.waitEnd("t", mark).Status, model::TaskStatus::Done);
  EXPECT_THAT(events.filePaths("t", mark), ElementsAre("a.txt", "big.bin", "c.txt"));
}

// The moment the page hears of a run's end it may edit the task or start it again: the
// task is free by then. The edit comes while the end status is still being sent (the send
// waits for it), round after round; each new start is announced after the end before it.
TEST_F(ControlsTest, ATaskIsFreeOnceItsEndStatusGoesOut) {
  constexpr int kRounds = 40;
  auto ends = std::make_shared<Handoff>(kGuard);
  build([&](Deps& d) {
    d.emit = [ends, log = events.emitter()](std::string_view name, const EventPayload& p) {
      log(name, p);
      auto* s = std::get_if<const StatusPayload*>(&p);
      if (s == nullptr || (*s)->Status == model::TaskStatus::Running) return;
      EXPECT_TRUE(ends->sendAndWait());
    };
  });
  writeTree(addFolderTask("t"), {"a.txt"}, false);
  ASSERT_TRUE(sched->Submit("t", false));

  std::vector<std::string> refused;
  std::thread page([&] {
    for (int n = 1; n <= kRounds; ++n) {
      if (!ends->waitSent(n)) return;
      const Status edit = sched->ChangeIdle("t", [n](model::Task& t) -> Result<bool> {
        t.Name = "round " + std::to_string(n);
        return false;
      });
      if (!edit) refused.push_back("edit " + std::to_string(n) + ": " + edit.error().message());
      ends->answer(n);
      if (n == kRounds) return;
      if (const Status again = sched->RunNow("t"); !again) {
        refused.push_back("start " + std::to_string(n) + ": " + again.error().message());
        return;
      }
    }
  });
  page.join();
  EXPECT_THAT(refused, ::testing::IsEmpty());
  EXPECT_EQ(stored("t").Name, "round " + std::to_string(kRounds));
  const auto statuses = events.statuses("t");
  ASSERT_EQ(statuses.size(), 2u * kRounds);
  for (size_t i = 0; i < statuses.size(); ++i) {
    EXPECT_EQ(statuses[i].Status, i % 2 == 0 ? model::TaskStatus::Running : model::TaskStatus::Done)
        << i;
  }
}

// A start that comes while the end status of the task's previous run is still going out
// (the due-time scan, another page) waits for it: the page never hears "running" before
// the "done" of the run before. The send gives the start many turns to overtake it.
TEST_F(ControlsTest, AStartDuringAnEndStatusIsAnnouncedAfterIt) {
  constexpr int kRounds = 10;
  constexpr int kTurns = 20'000;
  std::mutex mu;
  std::condition_variable cv;
  int ended = 0;
  std::vector<std::thread> starters;
  std::vector<std::string> refused;
  std::atomic<bool> tried{false};
  build([&](Deps& d) {
    d.emit = [&, log = events.emitter()](std::string_view name, const EventPayload& p) {
      auto* s = std::get_if<const StatusPayload*>(&p);
      if (s != nullptr && (*s)->Status != model::TaskStatus::Running) {
        std::unique_lock lock(mu);
        if (ended + 1 < kRounds) {
          tried = false;
          starters.emplace_back([&] {
            if (const Status st = sched->RunNow("t"); !st) {
              std::lock_guard refusedLock(mu);
              refused.push_back(st.error().message());
              cv.notify_all();
            }
            tried = true;
          });
          lock.unlock();
          for (int i = 0; i < kTurns && !tried.load(); ++i) std::this_thread::yield();
          lock.lock();
        }
        log(name, p);
        ++ended;
        cv.notify_all();
        return;
      }
      log(name, p);
    };
  });
  writeTree(addFolderTask("t"), {"a.txt"}, false);
  ASSERT_TRUE(sched->Submit("t", false));
  {
    std::unique_lock lock(mu);
    ASSERT_TRUE(cv.wait_for(lock, kGuard, [&] { return ended == kRounds || !refused.empty(); }));
  }
  for (auto& t : starters) t.join();
  EXPECT_THAT(refused, ::testing::IsEmpty());
  const auto statuses = events.statuses("t");
  ASSERT_EQ(statuses.size(), 2u * kRounds);
  for (size_t i = 0; i < statuses.size(); ++i) {
    EXPECT_EQ(statuses[i].Status, i % 2 == 0 ? model::TaskStatus::Running : model::TaskStatus::Done)
        << i;
  }
}

struct AfreshCase {
  std::string name;
  bool breakSource;  // the first run fails (source missing) instead of finishing
  model::TaskStatus firstStatus;
};

class RunNowAfreshTest : public SchedulerTest, public ::testing::WithParamInterface<AfreshCase> {};

TEST_P(RunNowAfreshTest, StartsFromTheBeginning) {
  build();
  model::Task t = addFolderTask("t");
  writeTree(t, {"a.txt"}, false);
  if (GetParam().breakSource) {
    t.SourceDir = tmp.path("absent");
    store->Upsert(t);
  }
  ASSERT_TRUE(sched->RunNow("t"));
  const StatusPayload first = finish("t");
  EXPECT_EQ(first.Status, GetParam().firstStatus);
  EXPECT_EQ(first.Error.empty(), !GetParam().breakSource);
  EXPECT_EQ(sched->Resume("t").error().message(), "仅暂停/中断的任务可继续执行");

  if (GetParam().breakSource) {
    fs::rename(tmp.path("src/t"), tmp.path("absent"));
  }
  const size_t mark = events.mark();
  ASSERT_TRUE(sched->RunNow("t"));
  EXPECT_EQ(events.waitEnd("t", mark), (StatusPayload{"t", model::TaskStatus::Done, ""}));
  const model::Task input = engine.lastInput("t");
  EXPECT_FALSE(input.DoneKeys);
  EXPECT_FALSE(input.FailedKeys);
  EXPECT_EQ(input.LastError, "");
  EXPECT_THAT(events.filePaths("t", mark), ElementsAre("a.txt"));  // copied again
}

INSTANTIATE_TEST_SUITE_P(Statuses, RunNowAfreshTest,
                         ::testing::Values(AfreshCase{"Done", false, model::TaskStatus::Done},
                                           AfreshCase{"Failed", true, model::TaskStatus::Failed}),
                         [](const auto& info) { return info.param.name; });

// How a run treats what earlier runs recorded, by the way the last one ended. A run cut off
// under it ("running" left in the store by a crash, or "interrupted") may have recorded files
// whose data never reached the disk: their targets are looked at again. A pause trusts its
// record. A run stopped by a full disk goes on from where it stopped.
struct CarryOnCase {
  std::string name;
  model::TaskStatus status;
  std::string lastError;
  std::vector<std::string> copied;  // file events of the next run
  friend void PrintTo(const CarryOnCase& c, std::ostream* os) { *os << c.name; }
};

// Task "t" in `status` over source files `names`, all of one time, whose runs recorded
// a.txt and b.txt as done: a.txt is whole in the target, b.txt empty there, as a power cut
// can leave a recorded file.
class RecordedTwoTest : public SchedulerTest {
 protected:
  model::Task recordedTwo(model::TaskStatus status, std::initializer_list<const char*> names) {
    model::Task t = addFolderTask("t", status);
    const auto when = copier::testing::at(1'000, 500);
    for (const char* name : names) {
      writeFile(t.SourceDir + "/" + name, std::string("content of ") + name, when);
    }
    writeFile(t.TargetDir + "/a.txt", "content of a.txt", when);
    writeFile(t.TargetDir + "/b.txt", "", when);
    t.DoneKeys.emplace();
    t.DoneKeys->push_back("a.txt");
    t.DoneKeys->push_back("b.txt");
    return t;
  }
};

class CarryOnTest : public RecordedTwoTest, public ::testing::WithParamInterface<CarryOnCase> {};

TEST_P(CarryOnTest, NextRunKeepsWhatIsWhole) {
  const CarryOnCase& c = GetParam();
  build();
  model::Task t = recordedTwo(c.status, {"a.txt", "b.txt", "c.txt"});
  t.LastError = c.lastError;
  store->Upsert(t);

  (void)sched->RecoverOnStartup();  // as at a start after a crash
  ASSERT_TRUE(sched->RunNow("t"));
  EXPECT_EQ(finish("t").Status, model::TaskStatus::Done);
  EXPECT_EQ(events.filePaths("t"), c.copied);
  EXPECT_THAT(stored("t").DoneKeys->keys(), ElementsAre("a.txt", "b.txt", "c.txt"));
}

INSTANTIATE_TEST_SUITE_P(
    Endings, CarryOnTest,
    ::testing::Values(
        CarryOnCase{"CutOff", model::TaskStatus::Running, "", {"b.txt", "c.txt"}},
        CarryOnCase{"Interrupted", model::TaskStatus::Interrupted, "", {"b.txt", "c.txt"}},
        CarryOnCase{"Paused", model::TaskStatus::Paused, "", {"c.txt"}},
        CarryOnCase{"DiskFull", model::TaskStatus::Failed, "目标磁盘空间不足", {"c.txt"}},
        CarryOnCase{"OtherFailure",
                    model::TaskStatus::Failed,
                    "扫描源目录: x",
                    {"a.txt", "b.txt", "c.txt"}}),
    [](const auto& info) { return info.param.name; });

TEST_F(ControlsTest, RetryFailedHandlesOnlyTheFilesNotDoneAndKeepsTheRest) {
  build();
  model::Task t = addFolderTask("t");
  writeTree(t, {"a.txt", "b.txt", "c.txt"}, false);
  // A folder where a file should go: its copy fails, the others are copied.
  writeFile(t.TargetDir + "/b.txt/keep", "in the way");
  ASSERT_TRUE(sched->RunNow("t"));
  EXPECT_EQ(finish("t").Status, model::TaskStatus::Done);
  model::Task s = stored("t");
  ASSERT_TRUE(s.FailedKeys);
  EXPECT_EQ(s.FailedKeys->size(), 1u);
  EXPECT_TRUE(s.FailedKeys->contains("b.txt"));

  fs::remove_all(t.TargetDir + "/b.txt");
  writeFile(t.TargetDir + "/a.txt", "changed after the run");
  const size_t mark = events.mark();
  ASSERT_TRUE(sched->RetryFailed("t"));
  EXPECT_EQ(finish("t", mark), (StatusPayload{"t", model::TaskStatus::Done, ""}));
  EXPECT_THAT(events.filePaths("t", mark), ElementsAre("b.txt"));
  EXPECT_EQ(readFile(t.TargetDir + "/b.txt"), "content of b.txt");
  EXPECT_EQ(readFile(t.TargetDir + "/a.txt"), "changed after the run");  // not copied again
  s = stored("t");
  EXPECT_TRUE(!s.FailedKeys || s.FailedKeys->empty());
  ASSERT_TRUE(s.DoneKeys);
  EXPECT_EQ(s.DoneKeys->size(), 3u);
  EXPECT_EQ(s.Stats.FilesDone, 3);
  EXPECT_EQ(s.Stats.FilesTotal, 3);
}

// A task stopped before its end with failures recorded: a retry goes on from its done
// files, the failed one tried again; a task cut off under its run has its recorded targets
// looked at again on the way.
struct RetryUnfinishedCase {
  std::string name;
  model::TaskStatus status;
  std::string lastError;
  std::vector<std::string> copied;  // file events of the retry
  friend void PrintTo(const RetryUnfinishedCase& c, std::ostream* os) { *os << c.name; }
};

class RetryUnfinishedTest : public RecordedTwoTest,
                            public ::testing::WithParamInterface<RetryUnfinishedCase> {};

TEST_P(RetryUnfinishedTest, GoesOnAndTriesTheFailuresAgain) {
  const RetryUnfinishedCase& c = GetParam();
  build();
  model::Task t = recordedTwo(c.status, {"a.txt", "b.txt", "c.txt", "d.txt"});
  t.FailedKeys.emplace();
  (*t.FailedKeys)["c.txt"] = "open src: Permission denied";
  t.LastError = c.lastError;
  store->Upsert(t);

  ASSERT_TRUE(sched->RetryFailed("t"));
  EXPECT_EQ(finish("t"), (StatusPayload{"t", model::TaskStatus::Done, ""}));
  EXPECT_EQ(events.filePaths("t"), c.copied);
  const model::Task s = stored("t");
  EXPECT_THAT(s.DoneKeys->keys(), ElementsAre("a.txt", "b.txt", "c.txt", "d.txt"));
  EXPECT_TRUE(!s.FailedKeys || s.FailedKeys->empty());
  EXPECT_EQ(readFile(t.TargetDir + "/c.txt"), "content of c.txt");
}

INSTANTIATE_TEST_SUITE_P(
    Endings, RetryUnfinishedTest,
    ::testing::Values(
        RetryUnfinishedCase{"Paused", model::TaskStatus::Paused, "", {"c.txt", "d.txt"}},
        RetryUnfinishedCase{
            "Interrupted", model::TaskStatus::Interrupted, "", {"b.txt", "c.txt", "d.txt"}},
        RetryUnfinishedCase{
            "Failed", model::TaskStatus::Failed, "扫描源目录: x", {"c.txt", "d.txt"}},
        RetryUnfinishedCase{
            "DiskFull", model::TaskStatus::Failed, "目标磁盘空间不足", {"c.txt", "d.txt"}}),
    [](const auto& info) { return info.param.name; });

struct RetryRefusal {
  std::string name;
  std::optional<model::TaskStatus> status;  // none for a task that does not exist
  bool withFailure;
  std::string message;
};

class RetryFailedRefusalTest : public SchedulerTest,
                               public ::testing::WithParamInterface<RetryRefusal> {};

TEST_P(RetryFailedRefusalTest, ChangesNothing) {
  build();
  const RetryRefusal& c = GetParam();
  if (c.status) {
    model::Task t = addFolderTask("t", *c.status);
    if (c.withFailure) {
      t.FailedKeys.emplace();
      (*t.FailedKeys)["x.txt"] = "boom";
      store->Upsert(t);
    }
  }
  auto st = sched->RetryFailed("t");
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().message(), c.message);
  EXPECT_FALSE(sched->IsRunning());
  if (c.status) {
    EXPECT_EQ(stored("t").Status, *c.status);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RetryFailedRefusalTest,
    ::testing::Values(
        RetryRefusal{"NoSuchTask", std::nullopt, false, "任务不存在"},
        RetryRefusal{"DoneWithoutFailures", model::TaskStatus::Done, false, "没有可重试的失败文件"},
        RetryRefusal{"Pending", model::TaskStatus::Pending, true, "没有可重试的失败文件"},
        RetryRefusal{"StoredRunning", model::TaskStatus::Running, true, "任务正在执行中"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace velmorin::scheduler::testing
