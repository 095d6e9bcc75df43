// The temporary folder on Windows belongs to the user alone, so the folder is simply made.
#include "updater/working_folder.hpp"

namespace velmorin::updater {

Status makeWorkingFolder(const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return fail(Error("mkdir " + dir.string() + ": " + ec.message()));
  return {};
}

}  // namespace velmorin::updater
