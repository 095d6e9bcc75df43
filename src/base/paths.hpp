#pragma once
// The lexical path rules of both systems, written once: cleaning, joining, the last element,
// "is it absolute", the relative path from one path to another, "is one at or below the
// other" and the key under which two paths name the same file. Nothing here asks the file
// system, so the Windows rules run, and are tested, on every host; a call that names no
// rules gets the host's.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace velmorin::base {

enum class PathRules {
  posix,    // "/" separates; letter case matters; a leading "/" is the root
  windows,  // "\" and "/" separate, "\" is written; letter case folded; volumes "C:", "\\srv\share"
};

#ifdef _WIN32
inline constexpr PathRules hostPathRules = PathRules::windows;
#else
inline constexpr PathRules hostPathRules = PathRules::posix;
#endif

// The separator the rules write.
constexpr char pathSeparator(PathRules rules = hostPathRules) {
  return rules == PathRules::windows ? '\\' : '/';
}
constexpr bool isPathSeparator(char c, PathRules rules = hostPathRules) {
  return c == '/' || (rules == PathRules::windows && c == '\\');
}

// The length of the volume a path starts with by Windows rules: a drive ("C:") or a share
// ("\\server\share", either slash). 0 when there is none, and always by POSIX rules.
size_t volumeLength(std::string_view path, PathRules rules = hostPathRules);

// What cleaning by Windows rules makes of a relative path whose first element, once cleaned,
// would read as a drive: "a\..\c:\x" would become "c:\x", a path on drive C.
enum class DriveLikeStart {
  keepRelative,  // ".\c:\x": it stays relative, naming what it named
  asCleaned,     // "c:\x": for a caller that refuses every path carrying a volume anyway
};

// Separators collapse into one of the rules' own, "." elements go, ".." removes the element
// before it (never climbing above the root; a relative path keeps the ".." it starts with),
// a trailing separator goes except right after the root, the volume stays (its "/" written
// "\"), and an empty path becomes "." ("C:" becomes "C:.").
std::string cleanPath(std::string_view path, PathRules rules = hostPathRules,
                      DriveLikeStart start = DriveLikeStart::keepRelative);

// POSIX: a leading "/". Windows: a drive with its root ("C:\", "C:/x") or a share
// ("\\server\share"); "C:x" (relative to the drive's current folder) and "\x" (on the
// current drive) are not.
bool isAbsPath(std::string_view path, PathRules rules = hostPathRules);

// The relative path from base to target, both cleaned; nothing when there is none
// (different volumes, one rooted and the other not, or base holding ".." where they part).
// Windows rules compare volumes and elements without regard to letter case.
std::optional<std::string> relPath(std::string_view base, std::string_view target,
                                   PathRules rules = hostPathRules);

// True when path is folder itself or lies below it, element by element ("/a" does not hold
// "/ab"); both cleaned.
bool isAtOrBelow(std::string_view folder, std::string_view path, PathRules rules = hostPathRules);

// Equal keys for two cleaned paths that name the same file. POSIX: the path itself. Windows:
// letter case folded per code point (text that is not valid UTF-8 keeps its bytes and only
// matches itself).
std::string pathKey(std::string_view cleaned, PathRules rules = hostPathRules);

// out = dir and rel with one separator between them (none is added after a separator dir
// ends with, nor to an empty dir). Windows rules write rel's "/" as "\". Reuses out's storage.
void joinPath(std::string& out, std::string_view dir, std::string_view rel,
              PathRules rules = hostPathRules);
std::string joinPath(std::string_view dir, std::string_view rel, PathRules rules = hostPathRules);

// The last element of a path, trailing separators ignored ("/a/b/" gives "b"); a root gives
// its separator ("/", and "\" for "C:\"). A volume is no element: "C:x" gives "x".
std::string_view baseName(std::string_view path, PathRules rules = hostPathRules);

}  // namespace velmorin::base
