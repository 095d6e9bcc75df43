#include <ctime>

#include "model/system_clock.hpp"

namespace velmorin::model {

int32_t localOffsetAt(int64_t seconds) {
  const time_t t = static_cast<time_t>(seconds);
  struct tm local {
  }, utc{};
  if (localtime_s(&local, &t) != 0 || gmtime_s(&utc, &t) != 0) return 0;
  // The local wall time read as if it were UTC, minus the moment itself, is the offset.
  utc.tm_isdst = 0;
  local.tm_isdst = 0;
  const time_t asUtc = _mkgmtime(&local);
  if (asUtc == static_cast<time_t>(-1)) return 0;
  return static_cast<int32_t>(asUtc - t);
}

}  // namespace velmorin::model
