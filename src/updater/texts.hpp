#pragma once
// Every text of the updater that reaches the user, side by side. A text ending in ": " is
// a prefix that the wrapped error's own text follows; the status texts take the number.
#include <string_view>

namespace velmorin::updater::texts {

inline constexpr std::string_view CannotReachServer = "无法连接升级服务器: ";
inline constexpr std::string_view ServerStatus = "升级服务器返回 ";
inline constexpr std::string_view VersionUnreadable = "版本号解析失败";
inline constexpr std::string_view ServerVersionUnreadable = "无法读取服务器版本";

inline constexpr std::string_view StageDownloading = "正在下载升级包...";
inline constexpr std::string_view StageUnpacking = "正在解压升级包...";
inline constexpr std::string_view StageReady = "更新准备完成，程序即将重启...";

inline constexpr std::string_view DownloadFailed = "下载失败: ";
inline constexpr std::string_view PackageStatus = "升级包下载地址返回 ";
inline constexpr std::string_view DownloadBroken = "下载中断: ";
inline constexpr std::string_view SignatureInvalid = "升级包签名校验失败";
inline constexpr std::string_view ManifestMalformed = "升级清单格式错误";
inline constexpr std::string_view VersionNotNewer = "升级包版本不高于当前版本";
inline constexpr std::string_view PackageTooLarge = "升级包过大";
inline constexpr std::string_view NotAZip = "升级包不是有效的 ZIP: ";
inline constexpr std::string_view UnpackedTooLarge = "升级包解压后过大";
inline constexpr std::string_view TooManyEntries = "升级包中的文件过多";

}  // namespace velmorin::updater::texts
