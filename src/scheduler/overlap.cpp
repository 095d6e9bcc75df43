#include "scheduler/overlap.hpp"

#include <algorithm>
#include <string_view>

namespace velmorin::scheduler {
namespace {

using base::PathRules;

std::string keyOf(std::string_view path, PathRules rules) {
  return base::pathKey(base::cleanPath(path, rules), rules);
}

// The folder that holds a file: cleaning "<file>/.." drops its last element, and stays at
// the root for a file there.
std::string folderKeyOf(std::string_view file, PathRules rules) {
  std::string up(file);
  up.push_back(base::pathSeparator(rules));
  up += "..";
  return keyOf(up, rules);
}

// True when some key of `keys` (sorted) is `key` itself or lies below it.
bool holdsAtOrBelow(const std::vector<std::string>& keys, const std::string& key, char sep) {
  if (std::binary_search(keys.begin(), keys.end(), key)) return true;
  // Everything below key starts with key and a separator (a root already ends with one),
  // and such keys sort together.
  std::string below = key;
  if (below.empty() || below.back() != sep) below.push_back(sep);
  auto it = std::lower_bound(keys.begin(), keys.end(), below);
  return it != keys.end() && it->starts_with(below);
}

}  // namespace

WrittenFolders writtenFolders(const model::Task& task, PathRules rules) {
  WrittenFolders out{rules, {}};
  const bool twoWay = task.Options.Mode == model::CompareMode::TwoWay;
  auto add = [&](std::string_view folder) {
    if (!folder.empty()) out.keys.push_back(keyOf(folder, rules));
  };
  if (task.Type == model::TaskType::Folder) {
    add(task.TargetDir);
    if (twoWay) add(task.SourceDir);
  } else if (task.Type == model::TaskType::Files && task.Items) {
    for (const model::FileItem& item : *task.Items) {
      add(item.TargetDir);
      if (twoWay && !item.SourcePath.empty()) {
        out.keys.push_back(folderKeyOf(item.SourcePath, rules));
      }
    }
  }
  std::ranges::sort(out.keys);
  const auto dup = std::ranges::unique(out.keys);
  out.keys.erase(dup.begin(), dup.end());
  return out;
}

bool overlap(const WrittenFolders& a, const WrittenFolders& b) {
  const char sep = base::pathSeparator(a.rules);
  // A folder of one at or above a folder of the other, looked for from both sides.
  for (const std::string& k : a.keys) {
    if (holdsAtOrBelow(b.keys, k, sep)) return true;
  }
  for (const std::string& k : b.keys) {
    if (holdsAtOrBelow(a.keys, k, sep)) return true;
  }
  return false;
}

}  // namespace velmorin::scheduler
