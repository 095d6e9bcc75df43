#pragma once
// What the scan's walk is on either system, all but the listing of a folder: the state it
// keeps as it goes, how it names a path in an error, and the entry into it (scan.cpp). Each
// system's scan.cpp lists folders and reads file details with the system's own calls.
#include <string>
#include <string_view>

#include "copier/scan.hpp"

namespace velmorin::copier {

class WalkState {
 public:
  WalkState(FolderScan& out, const ExtFilter* filter) : out_(out), filter_(filter) {}

  // "<op> <full path of rel_>: <the system's reason for err>"; the root when rel_ is empty.
  Error pathError(std::string_view op, int err) const;

 protected:
  FolderScan& out_;
  const ExtFilter* filter_;
  std::string rel_;  // relative path of the folder or entry being looked at
};

// Walks the tree below scan.root into scan, the system's way; fails as ScanFolder says.
Status walkTree(FolderScan& scan, const ExtFilter* filter);

}  // namespace velmorin::copier
