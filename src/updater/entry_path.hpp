#pragma once
// Where an archive entry may land: its name cleaned lexically, and refused when it would
// leave the destination folder. Pure functions; both rule sets are tested on every host.
#include <optional>
#include <string>
#include <string_view>

#include "base/paths.hpp"

namespace velmorin::updater {

// The entry's path below the destination, cleaned, in the rules' separators; "" for the
// destination itself. Nothing when the entry must be skipped: its cleaned name begins
// with ".." (also "..name"), is rooted or carries a volume ("C:", "\\server\share"), also
// one that only cleaning brought to the front ("a\..\c:x").
std::optional<std::string> entryPathBelow(std::string_view name, base::PathRules rules);

}  // namespace velmorin::updater
