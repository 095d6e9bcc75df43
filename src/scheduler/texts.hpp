#pragma once
// The scheduler's user-facing texts, side by side.
#include <string_view>

namespace velmorin::scheduler::texts {

inline constexpr std::string_view TaskRunning = "任务正在执行中";
inline constexpr std::string_view TaskNotFound = "任务不存在";
inline constexpr std::string_view TaskNotRunning = "任务未在运行";
inline constexpr std::string_view OnlyPausedResumable = "仅暂停/中断的任务可继续执行";
inline constexpr std::string_view RunningCancelFirst = "任务正在执行中，请先取消";
inline constexpr std::string_view NoFailuresToRetry = "没有可重试的失败文件";
// Followed by the task's type.
inline constexpr std::string_view UnknownTaskType = "未知任务类型: ";
inline constexpr std::string_view ShutdownConflict =
    "存在其他勾选了完成后关机的未完成任务，已跳过自动关机";
// Followed by the error of the shutdown request.
inline constexpr std::string_view ShutdownFailed = "设置关机失败: ";

}  // namespace velmorin::scheduler::texts
