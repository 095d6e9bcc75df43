#include "scheduler/ports.hpp"

namespace velmorin::scheduler {

bool unfinished(const model::TaskStatus& status) {
  model::Task t;
  t.Status = status;
  return model::Unfinished(t);
}

std::vector<TaskBrief> TaskStore::Briefs() {
  std::vector<TaskBrief> out;
  for (model::Task& t : List()) {
    out.push_back(
        {std::move(t.ID), std::move(t.Status), t.ScheduleAt, std::move(t.Repeat), t.ShutdownAfter});
  }
  return out;
}

}  // namespace velmorin::scheduler
