#include <cstring>

#include "base/error.hpp"
#include "base/system_reason.hpp"

namespace velmorin {

std::string errnoText(int err) {
  char buf[256];
  // GNU strerror_r may return a static string instead of filling buf.
  const char* text = strerror_r(err, buf, sizeof buf);
  return withReason(errnoReason(err), text);
}

}  // namespace velmorin
