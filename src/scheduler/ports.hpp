#pragma once
// What the scheduler needs of the task store, the copy engine and the operating system,
// as three small interfaces. The real parts are reached through the adapters of
// adapters.hpp; tests wrap those to count calls or hold a run at a chosen moment.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "copier/control.hpp"
#include "copier/events.hpp"
#include "copier/run_context.hpp"
#include "model/task.hpp"

namespace velmorin::scheduler {

// The few fields the due-time scan and the shutdown step look at, without the key lists
// (which can hold millions of entries and are not worth copying once a second).
struct TaskBrief {
  std::string ID;
  model::TaskStatus Status = model::TaskStatus::Unknown;
  std::optional<model::Moment> ScheduleAt;
  std::optional<model::RepeatRule> Repeat;
  bool ShutdownAfter = false;
};

// True for the statuses that count as unfinished ("pending", "running", "paused",
// "interrupted"), as model::Unfinished decides for a task.
bool unfinished(model::TaskStatus status);

class TaskStore {
 public:
  virtual ~TaskStore() = default;
  // A private copy of the task; nothing when there is no such task.
  virtual std::optional<model::Task> Get(std::string_view id) = 0;
  // Applies change to the stored record under the store's lock; true when the task exists
  // and change returned true (the record is then stamped and marked for writing).
  // change must not call back into the store.
  virtual bool Update(std::string_view id, const std::function<bool(model::Task&)>& change) = 0;
  // Writes the task file now. On failure memory keeps every change and the store retries.
  virtual Status Flush() = 0;
  // Copies of all tasks in store order.
  virtual std::vector<model::Task> List() = 0;
  // The brief form of all tasks in store order. The default takes them from List().
  virtual std::vector<TaskBrief> Briefs();
};

class Engine {
 public:
  virtual ~Engine() = default;
  // One run of a "folder" / "files" task, as the copy engine defines it: the task copy is
  // changed in place; the result is none, errPaused(), the cancellation error or another.
  virtual Status RunFolder(const copier::RunContext& ctx, model::Task& task, copier::Control& ctrl,
                           const copier::EmitFunc& emit, const copier::FileDoneFunc& onFileDone,
                           const copier::FileFunc& onFile) = 0;
  virtual Status RunFiles(const copier::RunContext& ctx, model::Task& task, copier::Control& ctrl,
                          const copier::EmitFunc& emit, const copier::FileDoneFunc& onFileDone,
                          const copier::FileFunc& onFile) = 0;
};

class ShutdownService {
 public:
  virtual ~ShutdownService() = default;
  // Has the system shut down after `seconds`; an error when that could not be arranged.
  virtual Status ScheduleShutdown(int seconds) = 0;
  // Aborts a shutdown that is counting down; an error when that failed.
  virtual Status AbortShutdown() = 0;
};

}  // namespace velmorin::scheduler
