#pragma once
// The update check: fetches the server's version file and compares it with the running
// version. One request, bounded by a 15-second deadline; nothing is kept between calls.
#include <string_view>

#include "base/error.hpp"
#include "updater/config.hpp"
#include "updater/info.hpp"

namespace velmorin::updater {

// Fails with "无法连接升级服务器: ..." when no response arrives, "升级服务器返回 N" for a
// status other than 200, the transfer's own error when the body breaks off, and
// "版本号解析失败" when the body holds no version.
Result<Info> Check(const Config& config, std::string_view localVersion);

}  // namespace velmorin::updater
