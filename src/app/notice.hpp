#pragma once
// The notice of a task's end: when the user asked for it (the setting "任务完成时通知"), a
// run that ends "done" or "failed" is told to the shell, which shows it where the user would
// otherwise miss it. The texts name the task, how the run ended and, for a finished run, what
// it did: "任务「name」完成：1,204 个文件，3 个失败，2.1 GB，用时 4 分 12 秒".
#include <cstdint>
#include <string>

#include "model/run_record.hpp"
#include "settings/settings.hpp"
#include "shell/shell_host.hpp"

namespace velmorin::app {

// "1,204": thousands set apart by commas.
std::string groupedNumber(int64_t n);
// As the page writes sizes: "0 B", "1023 B", "1.5 KB", "2.1 GB" (one decimal, half up).
std::string sizeText(int64_t bytes);
// "12 秒", "4 分 12 秒", "1 小时 0 分 5 秒".
std::string durationText(int64_t seconds);

// "任务「name」完成：N 个文件[，N 个跳过][，N 个失败]，<size>，用时 <duration>" for a run that
// ended "done"; "任务「name」失败" for one that failed.
std::string runEndText(const model::RunRecord& run);

// Tells `host` of the run's end when the setting is on and the run ended "done" or
// "failed"; nothing otherwise.
void noticeRunEnd(shell::ShellHost& host, const settings::Store& settings,
                  const model::RunRecord& run);

}  // namespace velmorin::app
