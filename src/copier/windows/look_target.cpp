/*
 * Reports what stands at a target path without following a link; a path that cannot be converted
 * or looked up gives the default state.
 */
#include "base/windows/wide.hpp"
#include "copier/run_support.hpp"
#include "copier/windows/win_file.hpp"

namespace velmorin::copier {

TargetState lookTarget(const FileAt& target) {
  auto wide = win::toWidePath(target.path);
  if (!wide) return {};
  const winfs::Entry e = winfs::lookEntry(*wide);
  if (e.err != 0) return {};
  if (e.link) return {true, true, {}};
  return {true, false, e.modTime, !e.isDir(), e.size};
}

}  // namespace velmorin::copier
