// Commands on one task, and the queries on live runs and file logs.
#include "scheduler/refusal.hpp"
#include "scheduler/scheduler.hpp"
#include "scheduler/texts.hpp"

namespace velmorin::scheduler {

Status Scheduler::Pause(std::string_view id) {
  std::shared_ptr<copier::Control> ctrl;
  {
    std::lock_guard lock(mu_);
    if (auto it = ctrls_.find(id); it != ctrls_.end()) ctrl = it->second;
  }
  if (!ctrl) return refuse("taskNotRunning", texts::TaskNotRunning);
  ctrl->SetPaused(true);
  return {};
}

Status Scheduler::Cancel(std::string_view id) {
  std::shared_ptr<copier::Control> ctrl;
  {
    std::lock_guard lock(mu_);
    if (auto it = ctrls_.find(id); it != ctrls_.end()) ctrl = it->second;
  }
  if (!ctrl) return refuse("taskNotRunning", texts::TaskNotRunning);
  ctrl->cancelledByUser.store(true);
  ctrl->Cancel();
  return {};
}

Status Scheduler::Resume(std::string_view id) {
  auto task = deps_.store->Get(id);
  if (!task) return refuse("taskNotFound", texts::TaskNotFound);
  if (task->Status == model::TaskStatus::Paused || task->Status == model::TaskStatus::Interrupted) {
    return Submit(id, false);
  }
  return refuse("notResumable", texts::OnlyPausedResumable);
}

Status Scheduler::Restart(std::string_view id) {
  auto task = deps_.store->Get(id);
  if (!task) return refuse("taskNotFound", texts::TaskNotFound);
  if (task->Status == model::TaskStatus::Running) {
    return refuse("taskRunning", texts::RunningCancelFirst);
  }
  return Submit(id, true);
}

Status Scheduler::RunNow(std::string_view id) {
  auto task = deps_.store->Get(id);
  if (!task) return refuse("taskNotFound", texts::TaskNotFound);
  const auto& s = task->Status;
  if (s == model::TaskStatus::Running) return refuse("taskRunning", texts::TaskRunning);
  return Submit(id, s == model::TaskStatus::Done ||
                        (s == model::TaskStatus::Failed && !StoppedForSpace(*task)));
}

Status Scheduler::RetryFailed(std::string_view id) {
  auto task = deps_.store->Get(id);
  if (!task) return refuse("taskNotFound", texts::TaskNotFound);
  if (task->Status == model::TaskStatus::Running) return refuse("taskRunning", texts::TaskRunning);
  return admit(id, Admission::RetryFailures);
}

Status Scheduler::ChangeIdle(std::string_view id,
                             const std::function<Result<bool>(model::Task&)>& change) {
  // Under mu_ from the check to the change: admission registers a run under it too.
  std::lock_guard lock(mu_);
  if (ctrls_.contains(id)) return refuse("taskRunning", texts::TaskRunning);
  bool found = false, running = false, reset = false;
  Status result;
  deps_.store->Update(id, [&](model::Task& t) {
    found = true;
    // Stored "running" without a live run: cut off, and not yet repaired by recovery.
    if (t.Status == model::TaskStatus::Running) {
      running = true;
      return false;
    }
    auto changed = change(t);
    if (!changed) {
      result = fail(std::move(changed.error()));
      return false;
    }
    reset = *changed;
    return true;
  });
  if (!found) return refuse("taskNotFound", texts::TaskNotFound);
  if (running) return refuse("taskRunning", texts::TaskRunning);
  if (reset) fileLog_.Drop(id);
  return result;
}

bool Scheduler::IsRunning() const {
  std::lock_guard lock(mu_);
  // Judged by the live controls, not by the statuses in the store.
  return !ctrls_.empty();
}

std::vector<std::string> Scheduler::LiveTaskIds() const {
  std::lock_guard lock(mu_);
  std::vector<std::string> ids;
  ids.reserve(ctrls_.size());
  for (const auto& [id, ctrl] : ctrls_) ids.push_back(id);
  return ids;
}

std::vector<copier::FileEvent> Scheduler::FileLog(std::string_view id) const {
  return fileLog_.Get(id);
}

void Scheduler::ForgetFileLog(std::string_view id) { fileLog_.Drop(id); }

}  // namespace velmorin::scheduler
