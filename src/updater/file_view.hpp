#pragma once
// A file's bytes seen through a read-only memory mapping, so that a large file can be
// handed whole to a function without being read into memory.
#include <filesystem>
#include <functional>
#include <span>

#include "base/error.hpp"

namespace velmorin::updater {

using ViewFunc = std::function<Status(std::span<const unsigned char> bytes)>;

// Calls `use` with the file's contents (empty for an empty file) and returns its result.
// Fails without calling it when the file cannot be opened or mapped.
Status viewFile(const std::filesystem::path& file, const ViewFunc& use);

}  // namespace velmorin::updater
