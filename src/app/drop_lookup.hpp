#pragma once
// What a drop needs from the file system, one implementation per system: what a path is,
// and the regular files directly in a folder.
#include <optional>
#include <string>
#include <vector>

namespace velmorin::app {

enum class EntryKind { kFolder, kOther };

// What `path` is, links followed; nothing when it cannot be looked up.
std::optional<EntryKind> lookUp(const std::string& path);

// The regular files directly in `dir` (not folders, links or other special entries), joined
// to it and cleaned, in byte order of their names; nothing when it cannot be listed.
std::vector<std::string> filesIn(const std::string& dir);

}  // namespace velmorin::app
