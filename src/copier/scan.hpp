#pragma once
// ScanFolder lists a source tree the way a folder run handles it: depth first, the entries
// of each folder in byte order of their names, a folder before its contents, symbolic
// links never followed, relative paths joined by "/". Files named like a copy's temporary
// are left out.
#include <cstdint>
#include <string>
#include <vector>

#include "copier/filter.hpp"
#include "copier/temp_file.hpp"
#include "model/moment.hpp"

namespace velmorin::copier {

// One regular source file that passed the filter.
struct Entry {
  std::string RelPath;    // relative to the root, "/"-separated; also the file's key
  int64_t Size = 0;       // at scan time
  model::Moment ModTime;  // at scan time
};

struct FolderScan {
  std::string root;
  std::vector<Entry> entries;     // walk order
  std::vector<std::string> dirs;  // every folder below the root, relative, walk order
  int64_t filteredOut = 0;        // regular files the extension filter left out

  // The entry's full path as the walk found it: the root, a separator unless the root
  // ends in one, the relative path. Computed rather than stored, since a run may hold a
  // million entries.
  void absPath(const Entry& e, std::string& out) const;
};

// Fails, with the system's text naming the path, when the root is missing or unreadable,
// a folder cannot be listed or a file's details cannot be read.
Result<FolderScan> ScanFolder(const std::string& root, const ExtFilter* filter);

}  // namespace velmorin::copier
