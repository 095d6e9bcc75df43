/*
 * Puts each file's outcome on the task and passes it on to the callbacks; start() has to run
 * before failed(), which uses the failure list without testing that it exists.
 */
#include "copier/run_outcomes.hpp"

#include <string>

namespace velmorin::copier {

// Both callbacks are kept by reference, here and in the reporter, so they must outlive the
// recorder; a temporary would dangle.
outcomeRecorder::outcomeRecorder(model::Task& task, progressTracker& tracker,
                                 const FileFunc& onFile, const FileDoneFunc& onFileDone)
    : task_(task), tracker_(tracker), reporter_(task.ID, onFile), onFileDone_(onFileDone) {}

void outcomeRecorder::start() {
  if (!task_.FailedKeys) task_.FailedKeys.emplace();
}

// A key that fails again keeps one entry, with the latest reason.
void outcomeRecorder::failed(std::string_view key, std::string_view shown, int64_t size,
                             std::string_view why) {
  (*task_.FailedKeys)[std::string(key)] = why;
  reporter_.report(shown, model::FileAction::Failed, size, why);
}

void outcomeRecorder::skipped(std::string_view key, std::string_view shown, int64_t size,
                              bool recordKey) {
  if (recordKey) {
    if (!task_.SkippedKeys) task_.SkippedKeys.emplace();
    task_.SkippedKeys->push_back(key);
  }
  reporter_.report(shown, model::FileAction::Skipped, size);
}

void outcomeRecorder::doneKey(std::string_view key, size_t room) {
  if (!task_.DoneKeys) task_.DoneKeys.emplace();
  // With 3 keys in a full list and `room` 5, space for 8 is reserved: this key and four more.
  if (task_.DoneKeys->capacity() == task_.DoneKeys->size()) {
    task_.DoneKeys->reserve(task_.DoneKeys->size() + room);
  }
  task_.DoneKeys->push_back(key);
}

void outcomeRecorder::copied(std::string_view shown, int64_t size) {
  reporter_.report(shown, model::FileAction::Copied, size);
}

void outcomeRecorder::handled() {
  tracker_.force();
  if (onFileDone_) onFileDone_();
}

}  // namespace velmorin::copier
