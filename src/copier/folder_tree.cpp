/*
 * Keeps the error identities and the system-independent part of the folder walk. makeDir and
 * openDir run the same walkTo and differ only in its make flag; sharedLevels tells how much of the
 * open path a new path can keep.
 */
#include "copier/folder_tree.hpp"

#include "base/paths.hpp"
#include "copier/fs.hpp"
#include "copier/texts.hpp"

namespace velmorin::copier {

const Error& errTargetFull() {
  // The static's own address serves as the identity, so callers get a reference to this one
  // object.
  static const Error e = Error::sentinel(&e, std::string(texts::TargetFull));
  return e;
}

const Error& errTransient() {
  static const Error e = Error::sentinel(&e, "transient");
  return e;
}

const Error& errLinkInTarget() {
  static const Error e = Error::sentinel(&e, std::string(texts::LinkInTarget));
  return e;
}

Error folderTree::errorAt(std::string_view op, std::string_view rel, int err) const {
  std::string path;
  base::joinPath(path, root_, rel);
  return pathError(op, path, err);
}

Error folderTree::linkError() const {
  if (side_ == TempSide::source) return Error(std::string(texts::SourceChanged));
  return errLinkInTarget();
}

Status folderTree::makeDir(std::string_view rel) {
  if (auto fd = walkTo(rel, true); !fd) return fail(std::move(fd.error()));
  return {};
}

Result<int> folderTree::openDir(std::string_view rel) { return walkTo(rel, false); }

size_t folderTree::sharedLevels(std::string_view rel, size_t& pos) const {
  // Counting starts at 1 for the root. With a and b open below it, "a/c/d" gives keep 2 and pos 2,
  // the start of "c".
  size_t keep = 1;
  pos = 0;
  while (keep < open_.size() && pos < rel.size()) {
    const size_t slash = rel.find('/', pos);
    const std::string_view part =
        rel.substr(pos, slash == std::string_view::npos ? std::string_view::npos : slash - pos);
    if (part != open_[keep].name) break;
    ++keep;
    pos = slash == std::string_view::npos ? rel.size() : slash + 1;
  }
  return keep;
}

}  // namespace velmorin::copier
