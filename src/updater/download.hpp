#pragma once
// Fetching the package and its signature. The package goes straight to a file, piece by
// piece as it arrives; it is never held in memory.
#include <filesystem>

#include "model/error.hpp"
#include "updater/config.hpp"
#include "updater/signature.hpp"

namespace velmorin::updater {

// Writes the package to `file` (0666, replacing it) within a 600-second deadline. Fails
// with "下载失败: ..." when no response arrives, "升级包下载地址返回 N" for a status
// other than 200, the system's error when the file cannot be created, and "下载中断: ..."
// when the body breaks off or cannot be written; the file may then hold part of it.
Status downloadPackage(const Config& config, const std::filesystem::path& file);

// The package's detached signature: exactly 64 bytes in a 200 response, else a failure
// saying what was wrong.
Result<Signature> downloadSignature(const Config& config);

}  // namespace velmorin::updater
