#pragma once
// How a run records what became of each file: the task's lists (done, skipped, failed),
// the per-file report and the pace of progress and persistence after each file. Both kinds
// of run record through it, so a file's outcome reaches the task before anyone is told.
// The counters of the progress stay the run's own: a folder run counts done files, a
// file-list run every handled entry.
#include <cstddef>
#include <string_view>

#include "copier/events.hpp"
#include "copier/progress.hpp"
#include "copier/run_support.hpp"
#include "model/task.hpp"

namespace velmorin::copier {

class outcomeRecorder {
 public:
  outcomeRecorder(model::Task& task, progressTracker& tracker, const FileFunc& onFile,
                  const FileDoneFunc& onFileDone);

  // Before the first file: the task's failure list is present from here on, empty or not.
  void start();

  // The file of `key` failed with `why`; it is reported as `shown` with `size` bytes.
  void failed(std::string_view key, std::string_view shown, int64_t size, std::string_view why);
  // The file of `key` is left as it is (the compare decision, or the filter); recordKey: its
  // key joins the skipped list (a file handled again after a stop has it there already).
  void skipped(std::string_view key, std::string_view shown, int64_t size, bool recordKey);
  // A folder run's file of `key` is done: its key joins the done list, which is given room
  // for `room` more keys at once when full, so that appending never moves the keys
  // recorded before.
  void doneKey(std::string_view key, size_t room);
  void copied(std::string_view shown, int64_t size);

  // After each handled file: the progress is told at once and the store may persist.
  void handled();

 private:
  model::Task& task_;
  progressTracker& tracker_;
  fileReporter reporter_;
  const FileDoneFunc& onFileDone_;
};

}  // namespace velmorin::copier
