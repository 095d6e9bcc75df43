#include "scheduler/scheduler.hpp"

#include <system_error>

#include "copier/texts.hpp"
#include "scheduler/refusal.hpp"
#include "scheduler/run_state.hpp"
#include "scheduler/texts.hpp"

namespace velmorin::scheduler {

Scheduler::Scheduler(Deps deps) : deps_(std::move(deps)) {}

Scheduler::~Scheduler() {
  Stop();
  std::unique_lock lock(mu_);
  for (;;) {
    std::vector<std::thread> ended;
    ended.swap(finished_);
    if (ended.empty()) {
      if (threads_.empty()) break;
      runEnded_.wait(lock);
      continue;
    }
    lock.unlock();
    for (auto& t : ended) t.join();
    lock.lock();
  }
}

model::Moment Scheduler::now() const { return deps_.now ? deps_.now() : model::Moment::now(); }

void Scheduler::reapFinishedThreads() {
  std::vector<std::thread> ended;
  {
    std::lock_guard lock(mu_);
    ended.swap(finished_);
  }
  // These threads have left the scheduler behind; join only waits for their return.
  for (auto& t : ended) t.join();
}

void Scheduler::notifyBusy() {
  if (!deps_.setBusy) return;
  // Two runs ending together must not report their counts out of order.
  std::lock_guard busy(busyMu_);
  bool any;
  {
    std::lock_guard lock(mu_);
    any = !ctrls_.empty();
  }
  deps_.setBusy(any);
}

void Scheduler::endTold(const std::string& id) {
  {
    std::lock_guard lock(mu_);
    auto it = ending_.find(id);
    if (it != ending_.end() && it->second == std::this_thread::get_id()) ending_.erase(it);
  }
  runEnded_.notify_all();
}

void Scheduler::emitStatus(const std::string& id, model::TaskStatus status,
                           const std::string& error) {
  if (!deps_.emit) return;
  const StatusPayload p{id, status, error};
  deps_.emit(EventTaskStatus, &p);
}

bool StoppedForSpace(const model::Task& t) {
  return t.Status == model::TaskStatus::Failed && t.LastError == copier::texts::TargetFull;
}

Status Scheduler::Submit(std::string_view id, bool fresh) {
  return admit(id, fresh ? Admission::Fresh : Admission::Continue);
}

Status Scheduler::admit(std::string_view id, Admission how) {
  reapFinishedThreads();

  std::unique_lock lock(mu_);
  runEnded_.wait(lock, [&] {
    auto it = ending_.find(id);
    return it == ending_.end() || it->second == std::this_thread::get_id();
  });
  if (ctrls_.contains(id)) return refuse("taskRunning", texts::TaskRunning);
  std::optional<model::Task> task = deps_.store->Get(id);
  if (!task) return refuse("taskNotFound", texts::TaskNotFound);
  // A stored "running" without a live run is a run that was cut off: it continues.
  if (task->Status == model::TaskStatus::Running) task->Status = model::TaskStatus::Interrupted;
  // What an interrupted run recorded may not all have reached the disk (a crash or a power
  // cut under it): the next run looks at each recorded target again.
  const bool recheck = task->Status == model::TaskStatus::Interrupted;
  if (how == Admission::RetryFailures) {
    // Judged again under mu_: the task may have been restarted since the caller read it.
    // A task that never ran has nothing to retry; one that stopped before its end (paused,
    // interrupted, failed) goes on from its done files with its failures tried again.
    if (task->Status == model::TaskStatus::Pending || !task->FailedKeys ||
        task->FailedKeys->empty()) {
      return refuse("noFailures", texts::NoFailuresToRetry);
    }
    // The done files stay done; the failed ones are tried again and recorded anew.
    task->FailedKeys.reset();
    task->LastError.clear();
    fileLog_.Drop(id);
  } else if (how == Admission::Fresh || task->Status == model::TaskStatus::Done ||
             (task->Status == model::TaskStatus::Failed && !StoppedForSpace(*task))) {
    model::ResetProgress(*task);
    fileLog_.Drop(id);
  }
  auto r = std::make_shared<Run>(nextRun_++, std::move(*task), deps_.ctx.Derive());
  r->ctrl = std::make_shared<copier::Control>();
  r->ctrl->recheckDone = recheck && how != Admission::Fresh;
  // A run cancelled while it waits for overlapping runs no longer waits for them.
  r->ctrl->Cancel = [this, ctx = r->ctx] {
    ctx.Cancel();
    sem_.Wake();
  };
  ctrls_.emplace(r->id, r->ctrl);
  // Taken under mu_, so that slots go out in the order in which runs were admitted.
  r->ticket = sem_.Enqueue();
  lock.unlock();

  r->task.Status = model::TaskStatus::Running;
  r->task.Run = model::RunTally{.Start = now()};
  persist(*r);
  emitStatus(r->id, model::TaskStatus::Running, {});

  lock.lock();
  try {
    // Under mu_, so that the run cannot reach its clean-up before it is registered.
    threads_.emplace(r->number, std::thread([this, r] { run(r); }));
    return {};
  } catch (const std::system_error& e) {
    lock.unlock();
    sem_.Abandon(r->ticket);
    r->ctx.Cancel();
    r->task.Status = model::TaskStatus::Failed;
    r->task.LastError = std::string("start run: ") + e.what();
    const model::RunRecord rec = endRecord(*r, model::RunOutcome::Failed);
    persist(*r);
    (void)deps_.store->Flush();
    record(rec);
    // Free once its end is stored, as at the end of a run.
    lock.lock();
    ctrls_.erase(r->id);
    ending_.insert_or_assign(r->id, std::this_thread::get_id());
    lock.unlock();
    notifyBusy();
    emitStatus(r->id, r->task.Status.value(), r->task.LastError);
    endTold(r->id);
    return fail(r->task.LastError);
  }
}

}  // namespace velmorin::scheduler
