#pragma once
// Where an archive entry may land: its name cleaned lexically, and refused when it would
// leave the destination folder. Pure functions; both rule sets are tested on every host.
#include <optional>
#include <string>
#include <string_view>

namespace velmorin::updater {

enum class PathRules {
  posix,    // "/" separates; a leading "/" makes a path absolute
  windows,  // "\" and "/" separate; a leading separator or a drive ("C:") makes it absolute
};

#ifdef _WIN32
inline constexpr PathRules hostRules = PathRules::windows;
#else
inline constexpr PathRules hostRules = PathRules::posix;
#endif

// Resolves "." and ".." elements, writes every separator as the rules' own ("/" or "\")
// and merges repeated ones. A name that resolves to nothing gives ".".
std::string cleanPath(std::string_view name, PathRules rules);

// The entry's path below the destination, in the rules' separators; "" for the
// destination itself. Nothing when the entry must be skipped: its cleaned name begins
// with ".." (also "..name") or is absolute.
std::optional<std::string> entryPathBelow(std::string_view name, PathRules rules);

}  // namespace velmorin::updater
