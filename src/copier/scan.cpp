/*
 * Starts the scan's walk and builds full paths from the root and the relative paths it gathers.
 */
#include "copier/scan.hpp"

#include "base/paths.hpp"
#include "copier/fs.hpp"
#include "copier/scan_walk.hpp"

namespace velmorin::copier {

Error WalkState::pathError(std::string_view op, int err) const {
  std::string_view rel = rel_;
  // A folder's rel_ may end in "/": "a/b/" is named as "a/b" below the root.
  if (!rel.empty() && rel.back() == '/') rel.remove_suffix(1);
  const std::string path = rel.empty() ? out_.root : base::joinPath(out_.root, rel);
  return copier::pathError(op, path, err);
}

void FolderScan::absPath(const Entry& e, std::string& out) const {
  base::joinPath(out, root, e.RelPath);
}

Result<FolderScan> ScanFolder(const std::string& root, const ExtFilter* filter) {
  FolderScan scan;
  scan.root = root;
  // On failure the entries gathered so far are dropped with `scan`.
  if (auto st = walkTree(scan, filter); !st) return fail(std::move(st.error()));
  return scan;
}

}  // namespace velmorin::copier
