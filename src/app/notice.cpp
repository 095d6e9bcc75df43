/*
 * Turns a status report into at most one shell notice. noticeTaskEnd filters by status and
 * setting, then fetches the task from the store and passes it to taskEndText for the wording.
 */
#include "app/notice.hpp"

#include "app/texts.hpp"

namespace velmorin::app {

std::string taskEndText(const model::Task& task, std::string_view status) {
  std::string text(texts::NoticeTaskBefore);
  text += task.Name;
  if (status == model::StatusFailed) {
    text += texts::NoticeFailed;
    return text;
  }
  // FailedKeys may be null, which counts as no failures. A done task with three keys gets the
  // counted text with "3" in it.
  const size_t failures = task.FailedKeys ? task.FailedKeys->size() : 0;
  if (failures == 0) {
    text += texts::NoticeDone;
    return text;
  }
  text += texts::NoticeDoneFailuresBefore;
  text += std::to_string(failures);
  text += texts::NoticeDoneFailuresAfter;
  return text;
}

void noticeTaskEnd(shell::ShellHost& host, const store::Store& store,
                   const settings::Store& settings, const scheduler::StatusPayload& status) {
  if (status.Status != model::StatusDone && status.Status != model::StatusFailed) return;
  if (!settings.Get().NotifyOnFinish) return;
  // One copy of the task per run's end; the run has written its final state by now.
  auto task = store.Get(status.TaskID);
  if (!task) return;
  host.Notify(texts::NoticeTitle, taskEndText(*task, status.Status));
}

}  // namespace velmorin::app
