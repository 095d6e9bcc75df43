/*
 * Passes the scheduler's task calls straight to the store; Briefs alone does more, picking five
 * fields out of each task as ForEach visits it, so the full list List returns is not built.
 */
#include "store/store.hpp"
#include "scheduler/adapters.hpp"

namespace velmorin::scheduler {

std::optional<model::Task> StoreTaskStore::Get(std::string_view id) { return store_.Get(id); }

bool StoreTaskStore::Update(std::string_view id, const std::function<bool(model::Task&)>& change) {
  return store_.Update(id, change);
}

Status StoreTaskStore::Flush() { return store_.Flush(); }

std::vector<model::Task> StoreTaskStore::List() { return store_.List(); }

std::vector<TaskBrief> StoreTaskStore::Briefs() {
  std::vector<TaskBrief> out;
  store_.ForEach([&out](const model::Task& t) {
    out.push_back({t.ID, t.Status.value(), t.ScheduleAt, t.Repeat, t.ShutdownAfter});
  });
  return out;
}

}  // namespace velmorin::scheduler
