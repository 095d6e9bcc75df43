// The temporary folder is usually the shared /tmp, where another user could have made any
// fixed name first, or put a link at it, to swap the package or the script under us.
// mkdtemp picks a name nobody holds and creates the folder itself (0700), never through a
// link.
#include <stdlib.h>

#include <cerrno>

#include "updater/working_folder.hpp"

namespace velmorin::updater {

Result<std::filesystem::path> makeWorkingFolder(const std::filesystem::path& tempDir) {
  std::error_code ec;
  // The hand-over script is started from elsewhere, so the path must not depend on ours.
  const auto base = std::filesystem::absolute(tempDir, ec);
  if (ec) return fail(sysError("temporary folder " + tempDir.string(), ec.value()));
  std::filesystem::create_directories(base, ec);
  if (ec) return fail(sysError("mkdir " + base.string(), ec.value()));
  std::string pattern = (base / "velmorin-update-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return fail(sysError("mkdtemp " + pattern, errno));
  return std::filesystem::path(pattern);
}

}  // namespace velmorin::updater
