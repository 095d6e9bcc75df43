#pragma once
// The copy engine's user-facing texts, side by side. Messages that wrap another error end
// in ": " and are followed by that error's own text.
#include <string_view>

namespace velmorin::copier::texts {

inline constexpr std::string_view BothFilterLists = "排除扩展名与指定扩展名只能二选一";
inline constexpr std::string_view ScanSource = "扫描源目录: ";
// Followed by the folder's "/"-separated relative path, then ": " and the error.
inline constexpr std::string_view CreateDir = "创建目录 ";

// Why one file failed, beside the system's own texts.
inline constexpr std::string_view LinkInTarget = "目标路径包含符号链接";
// Followed by the path.
inline constexpr std::string_view NotRegular = "不是普通文件: ";
inline constexpr std::string_view SourceChanged = "源文件在复制过程中被修改";
inline constexpr std::string_view BadPathChar = "路径包含非法字符";
inline constexpr std::string_view NameNotUtf8 = "文件名不是有效的 UTF-8";
inline constexpr std::string_view TempHeld = "目标文件正在被另一个任务写入";
inline constexpr std::string_view VerifyMismatch = "校验失败：目标文件与源文件不一致";
inline constexpr std::string_view TempName = "文件名不能以 .velmorin-tmp 结尾";
// Followed by the name (one path element) that Windows' own rules refuse.
inline constexpr std::string_view WindowsBadName = "文件名在 Windows 上无效: ";
// Followed by the file's relative path.
inline constexpr std::string_view CaseOnlyTwin = "目标中已有仅大小写不同的同名文件: ";

// Why a whole run stopped.
inline constexpr std::string_view TargetFull = "目标磁盘空间不足";

}  // namespace velmorin::copier::texts
