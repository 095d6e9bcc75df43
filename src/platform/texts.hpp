#pragma once
// The user-facing texts of the operating-system services.

namespace velmorin::platform::texts {

// Followed by the title that no window has.
inline constexpr const char* kWindowNotFound = "未找到窗口: ";

}  // namespace velmorin::platform::texts
