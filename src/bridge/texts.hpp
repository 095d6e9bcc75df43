#pragma once
// The shell's user-facing texts, side by side: the page shows them unchanged.
#include <string_view>

namespace velmorin::bridge::texts {

// The page's own folder picker (browser mode).
inline constexpr std::string_view PathHasNul = "路径包含非法字符";
inline constexpr std::string_view NotAbsolute = "路径必须是绝对路径";

}  // namespace velmorin::bridge::texts
