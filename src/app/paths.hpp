#pragma once
// Lexical path cleaning, the "is it absolute" and "is the target inside the source" tests
// and the key under which two paths name the same file, by the rules of either platform.
// The Windows-rule versions are pure and run on every host, so both rule sets are tested
// everywhere; cleanPath/isAbsPath/dstInsideSrc/pathKey pick the host's rules. Only
// resolvedPath asks the file system.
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

// Windows rules: a drive with its root ("C:\", "C:/x") or a share ("\\server\share").
// "C:x" (relative to the drive's current folder) and "\x" (on the current drive) are not.
bool isAbsWindowsPath(std::string_view path);

// Windows rules: paths that differ only in letter case name the same file, so the key
// folds it per code point (text that is not valid UTF-8 keeps its bytes).
std::string windowsPathKey(std::string_view cleaned);

// Windows rules: the last element of a cleaned path ("\\" for a drive's root).
std::string windowsLastElement(std::string_view cleaned);

// Windows rules: the first element after the volume of a cleaned path that Windows' own
// name rules refuse (copier::windowsHoldsName); nothing when every element passes.
std::optional<std::string> windowsRefusedElement(std::string_view cleaned);

// Windows rules: the drive letter in upper case when a cleaned path is a drive's root
// ("d:\" gives 'D'); '\0' for any other path.
char windowsDriveRoot(std::string_view cleaned);

// The host's rules (linux/host_paths.cpp, windows/host_paths.cpp).
std::string cleanPath(std::string_view path);
bool isAbsPath(std::string_view path);
bool dstInsideSrc(std::string_view source, std::string_view target);
// Equal keys for two cleaned paths that name the same file.
std::string pathKey(std::string_view cleaned);
// dir joined with one more element by the host's separator.
std::string childPath(std::string_view dir, std::string_view name);
// The last element of a cleaned path ("/" for the root on POSIX, "\" for a drive root).
std::string lastElement(std::string_view cleaned);
// The first element of a cleaned path that the host cannot give a file or folder through
// the long-path prefix (Windows' name rules); nothing on Linux, which holds any name.
std::optional<std::string> refusedElement(std::string_view cleaned);

// A cleaned absolute path with its longest existing prefix resolved through links
// (realpath(3); on Windows the handle's final path) and the rest, which does not exist yet,
// appended as written. The path itself when even the root cannot be resolved.
std::string resolvedPath(std::string_view cleaned);

}  // namespace velmorin::app
