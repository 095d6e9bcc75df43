/*
 * Builds on runProcess: its own errors pass through, and a nonzero exit status becomes an error
 * too.
 */
#include "platform/process.hpp"

namespace velmorin::platform {

Status runChecked(const std::vector<std::string>& argv) {
  auto status = runProcess(argv);
  if (!status) return fail(status.error());
  if (*status != 0) return fail(argv.front() + ": exit status " + std::to_string(*status));
  return {};
}

}  // namespace velmorin::platform
