#pragma once
// Lexical path cleaning and the "is the target inside the source" test, by the rules of
// either platform. The Windows-rule versions are pure and run on every host, so both
// rule sets are tested everywhere; cleanPath/dstInsideSrc pick the host's rules.
#include <optional>
#include <string>
#include <string_view>

namespace velmorin::app {

// Windows rules: "/" becomes "\", separators collapse, "." goes, ".." removes the element
// before it (never above the root), a trailing separator goes except after the root, the
// volume ("C:", "\\server\share") stays, an empty path becomes ".", and a path without a
// volume whose first element would read as one gets ".\" before it (it stays relative).
std::string cleanWindowsPath(std::string_view path);
// POSIX rules: the same without volumes, "/" the only separator.
std::string cleanPosixPath(std::string_view path);

// The relative path from base to target, both cleaned; nothing when there is none
// (different volumes, one rooted and the other not, or base holding ".." where they part).
// Windows rules compare volumes and elements without regard to letter case.
std::optional<std::string> relWindowsPath(std::string_view base, std::string_view target);
std::optional<std::string> relPosixPath(std::string_view base, std::string_view target);

// True when target is source itself or lies below it (both cleaned).
bool dstInsideSrcWindows(std::string_view source, std::string_view target);
bool dstInsideSrcPosix(std::string_view source, std::string_view target);

// The host's rules.
std::string cleanPath(std::string_view path);
bool dstInsideSrc(std::string_view source, std::string_view target);
// The last element of a cleaned path ("/" for the root on POSIX, "\" for a drive root).
std::string baseName(std::string_view cleaned);

}  // namespace velmorin::app
