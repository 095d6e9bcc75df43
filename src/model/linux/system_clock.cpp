#include <cstring>
#include <ctime>

#include "model/error.hpp"
#include "model/system_clock.hpp"
#include "model/system_reason.hpp"

namespace velmorin {

std::string errnoText(int err) {
  char buf[256];
  // GNU strerror_r may return a static string instead of filling buf.
  const char* text = strerror_r(err, buf, sizeof buf);
  return withReason(errnoReason(err), text);
}

namespace model {

int32_t localOffsetAt(int64_t seconds) {
  time_t t = static_cast<time_t>(seconds);
  struct tm tm {};
  if (localtime_r(&t, &tm) == nullptr) return 0;
  return static_cast<int32_t>(tm.tm_gmtoff);
}

}  // namespace model
}  // namespace velmorin
