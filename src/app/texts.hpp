#pragma once
// The application's user-facing texts, side by side. A text ending in ": " is a prefix that
// the wrapped error's own text, or the named value, follows.
#include <string_view>

namespace velmorin::app::texts {

// Creating tasks.
inline constexpr std::string_view BadCompareMode = "非法比较模式: ";
inline constexpr std::string_view SourceMissing = "源目录不存在";
inline constexpr std::string_view TargetEmpty = "目标目录不能为空";
inline constexpr std::string_view TargetInsideSource = "目标目录不能是源目录本身或其子目录";
inline constexpr std::string_view CreateTarget = "创建目标目录失败: ";
inline constexpr std::string_view NoFiles = "文件列表为空";
inline constexpr std::string_view FileMissing = "文件不存在: ";
inline constexpr std::string_view EntryTargetEmpty = "每个文件必须选择目标目录";
inline constexpr std::string_view BadNewName = "新文件名含非法字符: ";
inline constexpr std::string_view InvalidNewName = "新文件名无效: ";
inline constexpr std::string_view PathHasNul = "路径包含非法字符";
inline constexpr std::string_view NotAbsolute = "路径必须是绝对路径";
inline constexpr std::string_view NotRegularFile = "不是普通文件: ";
inline constexpr std::string_view SameTarget = "多个文件的目标路径相同: ";
inline constexpr std::string_view WindowsBadName = "文件名在 Windows 上无效: ";
// A name the copies use for their temporaries: such a file is never copied.
inline constexpr std::string_view TempName = "文件名不能以 .velmorin-tmp 结尾";
// "文件复制 %d 项": the default name of a file-list task, split around the count.
inline constexpr std::string_view FilesTaskNameBefore = "文件复制 ";
inline constexpr std::string_view FilesTaskNameAfter = " 项";
// "D 盘": the default name of a folder task whose source is a drive's root, after its letter.
inline constexpr std::string_view DriveTaskNameAfter = " 盘";

// Changing tasks.
inline constexpr std::string_view NoSuchTask = "任务不存在";
inline constexpr std::string_view BadTime = "时间格式错误: ";
// Repeating schedules. The first two are followed by the value refused.
inline constexpr std::string_view BadRepeatKind = "重复方式无效: ";
inline constexpr std::string_view BadRepeatTime = "执行时间应为 HH:MM（00:00 至 23:59）: ";
inline constexpr std::string_view NoWeekdays = "每周重复须至少选择一天";
inline constexpr std::string_view BadWeekday = "星期应为 1 至 7 的整数（周一为 1）";
inline constexpr std::string_view WeekdayTwice = "星期不能重复选择";
inline constexpr std::string_view BadRepeatHours = "间隔小时数应为 1 至 168 的整数";
// A folder task stays a folder task and a list of files a list of files.
inline constexpr std::string_view TaskTypeFixed = "不能更改任务类型";
// "<name> 副本": the name of a task's duplicate.
inline constexpr std::string_view DuplicateNameAfter = " 副本";
// Followed by the folder's path.
inline constexpr std::string_view NoSuchFolder = "文件夹不存在: ";
inline constexpr std::string_view OpenFolderFailed = "打开文件夹失败: ";

// The notice of a task's end: "任务「name」完成：1,204 个文件，3 个失败，2.1 GB，用时 4 分 12 秒"
// (skips and failures only when there are any), or "任务「name」失败".
inline constexpr std::string_view NoticeTitle = "Velmorin";
inline constexpr std::string_view NoticeTaskBefore = "任务「";
inline constexpr std::string_view NoticeDoneCounts = "」完成：";
inline constexpr std::string_view NoticeFiles = " 个文件";
inline constexpr std::string_view NoticeSkipped = " 个跳过";
inline constexpr std::string_view NoticeFailures = " 个失败";
inline constexpr std::string_view NoticeSeparator = "，";
inline constexpr std::string_view NoticeTook = "用时 ";
inline constexpr std::string_view NoticeFailed = "」失败";
inline constexpr std::string_view HoursUnit = " 小时 ";
inline constexpr std::string_view MinutesUnit = " 分 ";
inline constexpr std::string_view SecondsUnit = " 秒";

// The run history and the export of a run's failures.
inline constexpr std::string_view BadLimit = "条数必须在 1 到 10000 之间";
inline constexpr std::string_view NoSuchRun = "该次执行记录不存在";
inline constexpr std::string_view RunWithoutFailures = "该次执行没有失败文件";
inline constexpr std::string_view ExportFolderEmpty = "请选择导出目录";
inline constexpr std::string_view ExportFolderMissing = "导出目录不存在";
inline constexpr std::string_view ExportFailed = "导出失败: ";
// "<task name>-<start>-失败清单.csv", and the columns of the list.
inline constexpr std::string_view FailureListSuffix = "-失败清单.csv";
inline constexpr std::string_view FailureListHeader = "文件,原因";
// The file name part of a task whose name holds nothing a file name can keep.
inline constexpr std::string_view UnnamedTask = "任务";

// "任务文件无法读取，已另存为 <name>，任务列表从空开始": the page's notice at start when the
// task file did not read and was set aside under <name>.
inline constexpr std::string_view TaskFileSetAsideBefore = "任务文件无法读取，已另存为 ";
inline constexpr std::string_view TaskFileSetAsideAfter = "，任务列表从空开始";

// The picker of SelectFiles.
inline constexpr std::string_view PickFilesTitle = "选择文件";

// Quitting while a copy runs.
inline constexpr std::string_view QuitQuestionTitle = "Velmorin";
inline constexpr std::string_view QuitQuestion =
    "有任务正在执行，确定退出吗？\n退出后可重启软件从断点继续执行。";

// A page call that comes while the program is ending.
inline constexpr std::string_view Ended = "程序正在退出";

// Diagnostic lines (standard error; the user never sees them).
inline constexpr std::string_view DiagInitStore = "init store: ";
inline constexpr std::string_view DiagInitSettings = "init settings: ";
inline constexpr std::string_view DiagAutoStart = "set autostart: ";
inline constexpr std::string_view DiagInstalledVersion = "set installed version: ";
inline constexpr std::string_view DiagForeground = "bring to foreground: ";
inline constexpr std::string_view DiagSaveResume = "keep the runs to continue after the update: ";
inline constexpr std::string_view DiagResumeAfterUpdate = "continue a run after the update: ";

}  // namespace velmorin::app::texts
