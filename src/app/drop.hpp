#pragma once
// Sorting paths dropped on the page into folders and files for the active tab. Nothing a
// drop holds can make the call fail: a path that cannot be looked up is passed over.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmorin::app {

// Both lists absent (JSON null) when empty.
struct DropResult {
  std::optional<std::vector<std::string>> Dirs;
  std::optional<std::vector<std::string>> Files;
};

// A path that is not a folder goes to Files. A folder goes to Dirs, except on the "files"
// tab, where the regular files directly inside it (no links, no recursion) go to Files in
// byte order of their names, at the folder's place.
DropResult ProcessDrop(const std::vector<std::string>& paths, std::string_view tab);

// {"dirs": [...] or null, "files": [...] or null}
std::string dropResultJson(const DropResult& r);

}  // namespace velmorin::app
