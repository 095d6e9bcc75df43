#pragma once
// The Scheduler is the only place where copy runs begin and end. It admits a task for a
// run (Submit), runs it on a thread of its own through the copy engine, lets at most two
// runs copy at once (slots handed out in admission order) and never two that write into
// the same folders (the later one waits, and the line with it, until the earlier one
// ends), keeps each live run's pause/cancel handle, mirrors the run's progress into the
// task store (O(1) per file), keeps the newest 2000 file records per task in memory, and
// reports every change as an event. It also starts due scheduled tasks (a scan every
// second between Start and Stop), repairs statuses after a restart, and shuts the system
// down after a task that asks for it.
//
// Lock order: busyMu_ before mu_; mu_ before the store's lock, before fileMu_ (the file
// log's own) and before the slot line's lock (admission takes a place in line under mu_);
// the slot line's lock before writingMu_ (the head of the line claims its folders under
// it). No event is emitted and setBusy is never called under mu_ or fileMu_.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "base/error.hpp"
#include "copier/control.hpp"
#include "copier/run_context.hpp"
#include "model/moment.hpp"
#include "model/repeat.hpp"
#include "model/run_record.hpp"
#include "model/task.hpp"
#include "scheduler/events.hpp"
#include "scheduler/fifo_semaphore.hpp"
#include "scheduler/file_log.hpp"
#include "scheduler/overlap.hpp"
#include "scheduler/ports.hpp"

namespace velmorin::scheduler {

inline constexpr int RunSlots = 2;
inline constexpr int ShutdownDelaySec = 60;
inline constexpr std::chrono::milliseconds ScanPeriod{1000};

// What a scheduler is built from. store, engine and shutdown must outlive it.
struct Deps {
  copier::RunContext ctx = copier::RunContext::Background();  // every run derives from it
  TaskStore* store = nullptr;
  Engine* engine = nullptr;
  ShutdownService* shutdown = nullptr;
  EmitEvent emit;                      // may be empty
  std::function<void(bool)> setBusy;   // may be empty; told whether any run is live
  std::function<model::Moment()> now;  // empty: model::Moment::now
  model::ZoneOffsetAt zone;            // daily and weekly schedules; empty: the system's
  // Told of every ended run, on the run's thread before its status event, and at start-up
  // recovery of each run a crash cut short; may be empty. It must not wait on the disk.
  std::function<void(const model::RunRecord&)> recordRun;
  std::chrono::milliseconds scanPeriod = ScanPeriod;
};

// Whether a "failed" task stopped because its target disk was full: its next run goes on
// from what it recorded instead of starting afresh.
bool StoppedForSpace(const model::Task& t);

class Scheduler {
 public:
  explicit Scheduler(Deps deps);
  // Stops (scan ended, every live run cancelled), then waits until every run thread has
  // ended; each run has written its final state and flushed the store by then.
  ~Scheduler();
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  // Admits task id for a run and returns once its thread is started. fresh: start from
  // the beginning; otherwise continue, except that a "done" or "failed" task always starts
  // afresh. Refuses with "任务正在执行中" (a live run) or "任务不存在"; nothing changes then.
  Status Submit(std::string_view id, bool fresh);

  // Starts the due-time scan (every scanPeriod, the first one period after Start). Once.
  void Start();
  // Ends the scan, cancels every live run (also those waiting for a slot) and flushes the
  // store; does not wait for the runs. A second call only flushes again.
  void Stop();

  // "任务未在运行" without a live run; otherwise the run stops at its next file boundary
  // ("paused") or within one chunk ("interrupted").
  Status Pause(std::string_view id);
  Status Cancel(std::string_view id);
  // Continue a "paused" or "interrupted" task ("仅暂停/中断的任务可继续执行" otherwise).
  Status Resume(std::string_view id);
  // Start afresh; "任务正在执行中，请先取消" for a task stored as "running".
  Status Restart(std::string_view id);
  // Continue a paused or interrupted task (or one stopped by a full disk), start a done or
  // failed one afresh, start a pending one; "任务正在执行中" for a task stored as "running".
  Status RunNow(std::string_view id);
  // Runs a "done" task again over the files its runs have not done (those that failed),
  // keeping what is done; the failures recorded before are dropped as the run starts.
  // "没有可重试的失败文件" for a task in another status or without failures.
  Status RetryFailed(std::string_view id);
  // Changes the stored task id while it has no run: change gets the stored record under
  // the store's lock and returns whether its progress was reset (the task's file records
  // are then forgotten too), or an error after changing nothing, which is returned. Refuses
  // with "任务正在执行中" while the task has a live run (waiting for a slot or pausing
  // included) or is stored "running", and with "任务不存在". Admission is held off for the
  // whole change, so a run admitted after it copies the changed task.
  Status ChangeIdle(std::string_view id, const std::function<Result<bool>(model::Task&)>& change);
  // True while any task has a live run, waiting ones included.
  bool IsRunning() const;
  // The tasks with a live run, waiting ones included, in no particular order.
  std::vector<std::string> LiveTaskIds() const;

  // Once at start-up: tasks stored "running" become "interrupted", each told to recordRun
  // as a run "interrupted" with what its tally held; returns copies of the
  // interrupted and paused tasks and of the pending ones whose schedule has passed, in
  // store order. Flushes the store (its error is not reported).
  std::vector<model::Task> RecoverOnStartup();

  // A copy of the task's file records of its current run, oldest first (at most 2000).
  std::vector<copier::FileEvent> FileLog(std::string_view id) const;
  void ForgetFileLog(std::string_view id);

  // One due-time scan now: every "pending" task whose ScheduleAt has come is submitted, and
  // every repeating one whose ScheduleAt has come, whatever its status, unless its run is
  // still going; a repeating task's ScheduleAt then moves on to the rule's next moment
  // after now (written at once). The scan thread runs this every period; exposed so that
  // callers and tests need no timing to drive it.
  void ScanDue();

 private:
  struct Run;
  struct StringHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };

  // How an admitted run treats what the task's earlier runs recorded.
  enum class Admission { Continue, Fresh, RetryFailures };
  Status admit(std::string_view id, Admission how);
  void run(std::shared_ptr<Run> r);
  bool claimFolders(Run& r);
  void releaseFolders(const Run& r);
  void persist(Run& r);
  // The run's record as it ends now with `outcome`, named as the run's copy is; the tally
  // leaves the task copy.
  model::RunRecord endRecord(Run& r, model::RunOutcome outcome);
  void record(const model::RunRecord& rec);
  void handleShutdown(const std::string& id);
  void notifyBusy();
  // The end status of task id's run has gone out: a new run of the task may announce itself.
  void endTold(const std::string& id);
  void emitStatus(const std::string& id, model::TaskStatus status, const std::string& error);
  void scanLoop();
  void scanRepeating(const TaskBrief& t, const model::Moment& at);
  void reapFinishedThreads();
  model::Moment now() const;

  Deps deps_;
  FifoSemaphore sem_{RunSlots};

  std::mutex writingMu_;  // guards writing_
  // The folders of every run that holds a slot, by run number; each points into its Run,
  // which lives until the entry is erased.
  std::unordered_map<uint64_t, const WrittenFolders*> writing_;

  mutable std::mutex mu_;  // guards ctrls_, ending_, threads_, finished_
  std::unordered_map<std::string, std::shared_ptr<copier::Control>, StringHash, std::equal_to<>>
      ctrls_;
  // Tasks whose run has let go of them while its end status is still being sent, with the
  // thread sending it. An admission of such a task waits for the status to be out (unless
  // that very thread admits it), so the page hears a task's statuses in the order they came.
  std::unordered_map<std::string, std::thread::id, StringHash, std::equal_to<>> ending_;
  std::unordered_map<uint64_t, std::thread> threads_;  // live run threads by run number
  std::vector<std::thread> finished_;                  // ended runs not yet joined
  uint64_t nextRun_ = 0;
  std::condition_variable runEnded_;  // a run thread ended, or an end status went out

  FileLogBook fileLog_;  // holds fileMu_

  std::mutex busyMu_;  // keeps setBusy calls in the order of the states they report

  std::mutex stopMu_;  // guards stopped_ and the scan thread
  std::condition_variable stopCv_;
  bool stopped_ = false;
  std::thread scanThread_;
};

}  // namespace velmorin::scheduler
