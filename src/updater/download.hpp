#pragma once
// Fetching what the update server offers. The manifest comes first and is believed only
// once its signature checks out; the package is then taken only as far as the manifest
// says, goes straight to a file piece by piece, and is hashed on the way.
#include <filesystem>

#include "base/error.hpp"
#include "updater/config.hpp"
#include "updater/manifest.hpp"

namespace velmorin::updater {

// The signed manifest, within 15 seconds for each of its two files. Fails with
// "下载失败: ..." when no response arrives, "升级包下载地址返回 N" for a status other than
// 200, "下载中断: ..." when a body breaks off, and "升级包签名校验失败" when the signature is
// missing (404), is not the key holder's signature of the manifest, or the manifest is
// larger than 4 KiB or not of its form.
Result<Manifest> downloadManifest(const Config& config);

// Writes the package to `file` (replacing it) within a 600-second deadline and stops as
// soon as the body exceeds manifest.size. Fails with "下载失败: ..." when no response
// arrives, "升级包下载地址返回 N" for a status other than 200, the system's error when the
// file cannot be created, "下载中断: ..." when the body breaks off or cannot be written,
// and "升级包签名校验失败" when what arrived is not the manifest's package (another size or
// another SHA-256). The file may then hold what arrived, never more than manifest.size.
Status downloadPackage(const Config& config, const Manifest& manifest,
                       const std::filesystem::path& file);

}  // namespace velmorin::updater
