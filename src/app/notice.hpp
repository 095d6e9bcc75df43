#pragma once
// The notice of a task's end: when the user asked for it (the setting "任务完成时通知"), a
// run that ends "done" or "failed" is told to the shell, which shows it where the user would
// otherwise miss it. The texts name the task and how the run ended.
#include <string>

#include "model/task.hpp"
#include "scheduler/events.hpp"
#include "settings/settings.hpp"
#include "shell/shell_host.hpp"
#include "store/store.hpp"

namespace velmorin::app {

// "任务「name」完成", "任务「name」完成（n 个失败）" or "任务「name」失败".
std::string taskEndText(const model::Task& task, std::string_view status);

// Tells `host` of the end that `status` reports, when the setting is on and the status is an
// end; nothing otherwise (also for a task that is gone).
void noticeTaskEnd(shell::ShellHost& host, const store::Store& store,
                   const settings::Store& settings, const scheduler::StatusPayload& status);

}  // namespace velmorin::app
