// The due-time scan, the stop at program exit and the recovery at start-up.
#include "model/repeat.hpp"
#include "model/system_clock.hpp"
#include "scheduler/scheduler.hpp"

namespace velmorin::scheduler {

void Scheduler::Start() {
  std::lock_guard lock(stopMu_);
  if (stopped_ || scanThread_.joinable()) return;
  scanThread_ = std::thread([this] { scanLoop(); });
}

void Scheduler::scanLoop() {
  std::unique_lock lock(stopMu_);
  auto next = std::chrono::steady_clock::now() + deps_.scanPeriod;
  for (;;) {
    if (stopCv_.wait_until(lock, next, [this] { return stopped_; })) return;
    // Like a ticker, a slow scan drops the ticks it missed instead of catching up.
    next = std::max(next + deps_.scanPeriod, std::chrono::steady_clock::now());
    lock.unlock();
    ScanDue();
    lock.lock();
  }
}

void Scheduler::ScanDue() {
  const model::Moment at = now();
  for (const TaskBrief& t : deps_.store->Briefs()) {
    if (t.Repeat && !model::repeatProblem(*t.Repeat)) {
      scanRepeating(t, at);
    } else if (t.Status == model::TaskStatus::Pending && t.ScheduleAt && *t.ScheduleAt <= at) {
      // A refusal leaves the task pending; the next scan tries again.
      (void)Submit(t.ID, false);
    }
  }
}

void Scheduler::scanRepeating(const TaskBrief& t, const model::Moment& at) {
  if (t.ScheduleAt && *t.ScheduleAt > at) return;
  if (t.ScheduleAt) {
    // Whatever the task's status, as a start by hand would; a run still going is refused
    // and this moment passes. However many moments passed while the program was closed,
    // the task starts once.
    (void)Submit(t.ID, false);
  }
  const auto zone = deps_.zone ? deps_.zone : model::ZoneOffsetAt(model::localOffsetAt);
  const auto next = model::nextRepeat(*t.Repeat, at, t.ScheduleAt, zone);
  const bool moved = deps_.store->Update(t.ID, [&](model::Task& stored) {
    // A rule or a moment the user set since the listing stays as they set it.
    if (stored.Repeat != t.Repeat || stored.ScheduleAt != t.ScheduleAt) return false;
    stored.ScheduleAt = next;
    return true;
  });
  // Written at once: a moment that started a run must not start it again after a crash.
  if (moved) (void)deps_.store->Flush();
}

void Scheduler::Stop() {
  std::thread scan;
  {
    std::lock_guard lock(stopMu_);
    if (!stopped_) {
      stopped_ = true;
      stopCv_.notify_all();
    }
    scan = std::move(scanThread_);
  }
  if (scan.joinable()) scan.join();

  std::vector<std::shared_ptr<copier::Control>> live;
  {
    std::lock_guard lock(mu_);
    live.reserve(ctrls_.size());
    for (const auto& [id, ctrl] : ctrls_) live.push_back(ctrl);
  }
  for (const auto& ctrl : live) ctrl->Cancel();
  (void)deps_.store->Flush();
}

std::vector<model::Task> Scheduler::RecoverOnStartup() {
  const model::Moment at = now();
  std::vector<model::Task> tasks = deps_.store->List();
  std::vector<model::Task> offered;
  std::vector<model::RunRecord> cutShort;
  for (model::Task& t : tasks) {
    if (t.Status == model::TaskStatus::Running) {
      bool live;
      {
        std::lock_guard lock(mu_);
        live = ctrls_.contains(t.ID);
      }
      // A task with a live run really is running; only a cut-off run is repaired.
      if (!live) {
        deps_.store->Update(t.ID, [&cutShort](model::Task& stored) {
          if (stored.Status != model::TaskStatus::Running) return false;
          stored.Status = model::TaskStatus::Interrupted;
          // The run's last moment known is its last persist; what it did is in its tally
          // (a task file of an older program has none: the run is told without counts).
          model::RunRecord& rec = cutShort.emplace_back();
          rec.TaskID = stored.ID;
          rec.Name = stored.Name;
          rec.End = stored.UpdatedAt;
          rec.Start = stored.Run ? stored.Run->Start : stored.UpdatedAt;
          rec.Outcome = model::RunOutcome::Interrupted;
          if (stored.Run) {
            rec.Copied = stored.Run->Copied;
            rec.Skipped = stored.Run->Skipped;
            rec.Failed = stored.Run->Failed;
            rec.Verified = stored.Run->Verified;
            rec.Bytes = stored.Run->Bytes;
          }
          stored.Run.reset();
          return true;
        });
        t.Status = model::TaskStatus::Interrupted;
        t.Run.reset();
      }
    }
    const bool due = t.Status == model::TaskStatus::Pending && t.ScheduleAt && *t.ScheduleAt < at;
    if (t.Status == model::TaskStatus::Interrupted || t.Status == model::TaskStatus::Paused ||
        due) {
      offered.push_back(std::move(t));
    }
  }
  (void)deps_.store->Flush();
  for (const model::RunRecord& rec : cutShort) record(rec);
  return offered;
}

}  // namespace velmorin::scheduler
