/*
 * makeDir and openDir are both walkTo, told whether to make missing folders; the sentinels let
 * callers recognise a failure without comparing its text.
 */
#include "copier/folder_tree.hpp"

#include "copier/fs.hpp"
#include "copier/texts.hpp"

namespace velmorin::copier {

const Error& errTargetFull() {
  // The static gives e one lasting address, which it passes to sentinel as its own identity.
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
  joinPath(path, root_, rel);
  return pathError(op, path, err);
}

Error folderTree::linkError() const {
  // Carries text alone, so err.is(errLinkInTarget()) holds only for the target side.
  if (side_ == TempSide::source) return Error(std::string(texts::SourceChanged));
  return errLinkInTarget();
}

Status folderTree::makeDir(std::string_view rel) {
  if (auto fd = walkTo(rel, true); !fd) return fail(std::move(fd.error()));
  return {};
}

Result<int> folderTree::openDir(std::string_view rel) { return walkTo(rel, false); }

}  // namespace velmorin::copier
