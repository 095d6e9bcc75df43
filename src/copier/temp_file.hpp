#pragma once
// Temporaries belong to their writer. A copy's temporary ("<name>.velmorin-tmp", next to the
// target) is always a new file, created exclusively and held under an exclusive lock for its
// whole life (Linux: flock; Windows: opened without sharing its deletion). Anyone else may
// remove one only when no one holds it: a leftover of a copy cut short by a crash or a kill.
// No name ending in the suffix is ever copied, so such names in a tree are Velmorin's own.
#include <cstddef>
#include <string>
#include <string_view>

namespace velmorin::copier {

inline constexpr std::string_view TmpSuffix = ".velmorin-tmp";

// Whether a file or path name ends in the temporaries' suffix.
inline bool isTempName(std::string_view name) { return name.ends_with(TmpSuffix); }

// Where a temporary lies. A task's target folder is the program's to write: whatever stands
// unheld at a temporary's name there is a leftover. A source folder (a two-way copy back
// writes there) is the user's: only a file this program's copy created is a leftover, since
// the name may be a file of the user's own; the copy marks its temporaries (Linux: writable by
// the owner alone until it is complete; Windows: the temporary and hidden attributes).
enum class TempSide { target, source };

// Removes the leftover temporary at path (a whole path) when no one holds it. A missing file
// is fine. False when a writer holds it, it is not a leftover on that side, or it could not
// be removed; it is then left as it is.
bool removeLeftover(const std::string& path, TempSide side);

// Removes every leftover temporary in the tree below root, links never followed; a folder
// that cannot be read is passed over. Returns how many were removed.
size_t removeLeftoversBelow(const std::string& root, TempSide side);

}  // namespace velmorin::copier
