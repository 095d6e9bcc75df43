// Compiled only for Windows.
#include "app/drop_lookup.hpp"

#include <algorithm>

#include "base/paths.hpp"
#include "base/windows/wide.hpp"

namespace velmorin::app {

using base::cleanPath;
using base::joinPath;

// Reads the entry's own attributes without following a link, so a link made to a folder counts as
// a folder by its directory attribute.
std::optional<EntryKind> lookUp(const std::string& path) {
  auto wide = win::toWidePath(cleanPath(path));
  if (!wide) return std::nullopt;
  const DWORD attrs = GetFileAttributesW(wide->c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES) return std::nullopt;
  return (attrs & FILE_ATTRIBUTE_DIRECTORY) != 0 ? EntryKind::kFolder : EntryKind::kOther;
}

std::vector<std::string> filesIn(const std::string& dir) {
  auto wide = win::toWidePath(cleanPath(dir) + "\\*");
  if (!wide) return {};
  WIN32_FIND_DATAW found;
  HANDLE h =
      FindFirstFileExW(wide->c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
  if (h == INVALID_HANDLE_VALUE) return {};
  std::vector<std::string> names;
  // FindFirstFileExW has already filled in the first entry, so it must be looked at before
  // FindNextFileW overwrites it.
  do {
    // Regular files only: no folders, and no reparse points (links, junctions).
    const DWORD attrs = found.dwFileAttributes;
    // This also drops "." and "..", which are folders.
    if ((attrs &
         (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) == 0) {
      names.push_back(win::toUtf8(found.cFileName));
    }
  } while (FindNextFileW(h, &found));
  FindClose(h);
  // Names sort by their UTF-8 bytes, so "B.txt" comes before "a.txt".
  std::sort(names.begin(), names.end());
  for (auto& name : names) name = joinPath(cleanPath(dir), name);
  return names;
}

}  // namespace velmorin::app
