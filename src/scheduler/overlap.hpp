#pragma once
// The folders a run writes into, and whether two runs would write into the same place.
// Two runs overlap when a folder of one is, contains or lies inside a folder of the other;
// such runs must not copy at the same time (one's temporaries and targets would be
// replaced under the other). Paths are compared lexically once cleaned, element by element
// ("/a/b" does not contain "/a/bc"), by either system's rules: Windows folds letter case
// and takes "\" and "/" alike, POSIX compares bytes. Both rule sets are pure, so both are
// tested on every host; Run slots use the host's.
#include <string>
#include <vector>

#include "base/paths.hpp"
#include "model/task.hpp"

namespace velmorin::scheduler {

struct WrittenFolders {
  base::PathRules rules = base::hostPathRules;
  std::vector<std::string> keys;  // cleaned (case folded on Windows), sorted, distinct
};

// A folder task writes into its TargetDir; a file-list task into each item's TargetDir.
// In two-way mode a run also copies back, into the SourceDir or each item's source folder.
// Empty paths name nothing and are left out; any other type writes nowhere.
WrittenFolders writtenFolders(const model::Task& task, base::PathRules rules = base::hostPathRules);

// True when a folder of a is the same as, contains or lies inside a folder of b. Both
// must have been made under the same rules. O((|a| + |b|) log) string comparisons.
bool overlap(const WrittenFolders& a, const WrittenFolders& b);

}  // namespace velmorin::scheduler
