#pragma once
// The copy engine's user-facing texts, side by side. Messages that wrap another error end
// in ": " and are followed by that error's own text.
#include <string_view>

namespace velmorin::copier::texts {

inline constexpr std::string_view BothFilterLists = "排除扩展名与指定扩展名只能二选一";
inline constexpr std::string_view ScanSource = "扫描源目录: ";
// Followed by the folder's "/"-separated relative path, then ": " and the error.
inline constexpr std::string_view CreateDir = "创建目录 ";

}  // namespace velmorin::copier::texts
