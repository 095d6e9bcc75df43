/*
 * Copies a task, sets its run state back to nothing done, and tells from the status whether it
 * still has work ahead.
 */
#include "model/task.hpp"

namespace velmorin::model {

Task Clone(const Task& t) { return t; }  // every member is a value type

void ResetProgress(Task& t) {
  t.DoneKeys.reset();
  t.SkippedKeys.reset();
  t.FailedKeys.reset();
  t.Stats = TaskStats{};
  t.LastError.clear();
  t.FilteredOut = 0;
  t.Verified = 0;
  // An absent list stays absent; a present one keeps its entries.
  if (t.Items) {
    for (auto& item : *t.Items) item.Done = false;
  }
}

bool Unfinished(const Task& t) { return Unfinished(t.Status.value()); }

bool Unfinished(TaskStatus s) {
  return s == TaskStatus::Pending || s == TaskStatus::Running || s == TaskStatus::Paused ||
         s == TaskStatus::Interrupted;
}

}  // namespace velmorin::model
