#pragma once
// The user-facing texts of the desktop shell.

namespace velmorin::shell::desktop::texts {

inline constexpr const char* kWindowTitle = "Velmorin - 文件/文件夹复制助手";
// The buttons of the folder and file pickers.
inline constexpr const char* kPickerCancel = "取消";
inline constexpr const char* kPickerAccept = "选择";
// The sender named on the desktop's notifications.
inline constexpr const char* kNoticeAppName = "Velmorin";

}  // namespace velmorin::shell::desktop::texts
