/*
 * Raises the process's soft limit on open descriptors to its hard limit, a step that needs no
 * special rights.
 */
#include "shell/descriptor_limit.hpp"

#include <sys/resource.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace velmorin::shell {

Status raiseDescriptorLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) {
    return fail(std::string("descriptor limit: ") + std::strerror(errno));
  }
  // With both limits already equal, setrlimit has nothing to change and is skipped.
  if (limit.rlim_cur == limit.rlim_max) return {};
  limit.rlim_cur = limit.rlim_max;
  if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) {
    return fail(std::string("descriptor limit: ") + std::strerror(errno));
  }
  return {};
}

}  // namespace velmorin::shell
