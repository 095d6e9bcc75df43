#include "scheduler/ports.hpp"

namespace velmorin::scheduler {

bool unfinished(model::TaskStatus status) { return model::Unfinished(status); }

std::vector<TaskBrief> TaskStore::Briefs() {
  std::vector<TaskBrief> out;
  for (model::Task& t : List()) {
    out.push_back(
        {std::move(t.ID), t.Status.value(), t.ScheduleAt, std::move(t.Repeat), t.ShutdownAfter});
  }
  return out;
}

}  // namespace velmorin::scheduler
