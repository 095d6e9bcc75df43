#pragma once
// The user-facing texts of the tray icon.

namespace velmorin::tray::texts {

inline constexpr const char* kTooltip = "Velmorin - 文件复制助手";
inline constexpr const char* kShowWindow = "显示主窗口";
inline constexpr const char* kQuit = "退出";

}  // namespace velmorin::tray::texts
