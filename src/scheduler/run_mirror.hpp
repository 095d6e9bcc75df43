#pragma once
// Mirrors a run's private task copy into the stored record, a little at a time. The first
// Apply of a run copies every run-state field; each later one copies only what changed
// since the previous Apply: the keys appended to DoneKeys and SkippedKeys, the failures
// and the item Done flags that the run's file events name, the counters, the status and
// the error. A persist therefore costs time in proportion to the files handled since the
// last one, never to the keys already recorded. Where the copy does not match what the
// mirror expects (an engine that reports differently), it falls back to copying the whole
// field, so the stored result is always the same as a full copy's.
#include <cstddef>
#include <string>
#include <vector>

#include "copier/events.hpp"
#include "model/task.hpp"

namespace velmorin::scheduler {

class RunMirror {
 public:
  // `copy` is the run's task as the run begins (after any reset).
  explicit RunMirror(const model::Task& copy);

  // Called with each file event of the run, before the next Apply. Returns the key of the
  // event's file (a folder run's path below the source, a listed file's source path), or
  // empty when the events could not be followed.
  std::string_view NoteFile(const model::Task& copy, const copier::FileEvent& e);
  // Brings the run-state fields of `stored` up to date with `copy`; touches nothing else.
  void Apply(const model::Task& copy, model::Task& stored);
  // The stored record is gone; drop what was waiting to be applied.
  void Forget();

 private:
  size_t nextItem(const model::Task& copy, const copier::FileEvent& e);

  bool full_ = true;        // the next Apply copies every field
  bool lost_ = false;       // the engine's events could not be followed: always copy everything
  size_t doneKeys_ = 0;     // DoneKeys elements the stored record holds
  size_t skippedKeys_ = 0;  // SkippedKeys elements the stored record holds
  std::vector<std::string> failed_;  // failure keys named since the last Apply
  std::vector<size_t> items_;        // items handled since the last Apply

  // A file-list run handles its items in order and reports each item that was not done
  // when the run began exactly once; this follows it through the list.
  bool files_ = false;
  std::vector<bool> doneAtStart_;
  size_t cursor_ = 0;
};

}  // namespace velmorin::scheduler
