#pragma once
// On a target that treats names differing only in letter case as one, two source files such
// as "A.txt" and "a.txt" would land on one target file, and a two-way run would then copy the
// one back over the other. markCaseTwins finds the later of each such pair.
#include <vector>

#include "copier/scan.hpp"

namespace velmorin::copier {

// One flag per entry: set when the entry's relative path, lower-cased letter by letter,
// equals that of an earlier entry (its folders' names included). Costs 16 bytes per entry
// while it runs, whatever the length of the paths.
std::vector<char> markCaseTwins(const std::vector<Entry>& entries);

}  // namespace velmorin::copier
