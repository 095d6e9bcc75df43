#pragma once
// Unpacking an update package. No entry can write outside the destination: names are
// cleaned and those that would leave it are skipped, no symbolic link is ever made (a
// link entry becomes a file holding its target's name), and links already inside the
// destination are never followed. Stored times and permission bits are not applied, but
// for the executable bit of a file, so that a program keeps running on Linux.
#include <filesystem>

#include "base/error.hpp"
#include "updater/config.hpp"

namespace velmorin::updater {

// Unpacks the entries in archive order; skipped entries are not reported, and the
// destination is only made when an entry needs it. Fails with
// "升级包不是有效的 ZIP: ..." when the archive cannot be read; before writing anything,
// with "升级包中的文件过多" for more than limits.entries entries and "升级包解压后过大"
// when the entries' stated sizes add up to more than limits.unpackedBytes; otherwise with
// the failing entry's error, the entries written before it staying.
Status extractZip(const std::filesystem::path& archive, const std::filesystem::path& destination,
                  const Limits& limits = {});

}  // namespace velmorin::updater
