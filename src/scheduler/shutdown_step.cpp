// Shutting the system down after a task that asked for it has ended "done".
#include "scheduler/scheduler.hpp"
#include "scheduler/texts.hpp"

namespace velmorin::scheduler {

// Looks through the other tasks' briefs first: one unfinished task that also asks for a shutdown
// is enough to skip it. The event then carries the id of the task that just ended, not of the one
// in the way.
void Scheduler::handleShutdown(const std::string& id) {
  bool conflict = false;
  for (const TaskBrief& t : deps_.store->Briefs()) {
    if (t.ID != id && t.ShutdownAfter && unfinished(t.Status)) {
      conflict = true;
      break;
    }
  }
  if (conflict) {
    const ShutdownConflictPayload p{std::string(texts::ShutdownConflict), id};
    if (deps_.emit) deps_.emit(EventShutdownConflict, &p);
    return;
  }
  // A refused request goes out under the conflict event too, told apart by its text.
  if (Status s = deps_.shutdown->ScheduleShutdown(ShutdownDelaySec); !s) {
    const ShutdownConflictPayload p{std::string(texts::ShutdownFailed) + s.error().message(), id};
    if (deps_.emit) deps_.emit(EventShutdownConflict, &p);
    return;
  }
  const ShutdownScheduledPayload p{ShutdownDelaySec, id};
  if (deps_.emit) deps_.emit(EventShutdownScheduled, &p);
}

}  // namespace velmorin::scheduler
