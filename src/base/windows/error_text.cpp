/*
 * Words an errno value with the C library's text, or as "error N" when strerror_s reports failure.
 */
#include <cstring>

#include "base/error.hpp"
#include "base/system_reason.hpp"

namespace velmorin {

std::string errnoText(int err) {
  char buf[256];
  if (strerror_s(buf, sizeof buf, err) != 0) {
    return withReason(errnoReason(err), "error " + std::to_string(err));
  }
  return withReason(errnoReason(err), buf);
}

}  // namespace velmorin
