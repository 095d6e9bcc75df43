/*
 * Asks localtime_r for the zone offset in force at a Unix time, 0 when that fails.
 */
#include <ctime>

#include "model/system_clock.hpp"

namespace velmorin::model {

int32_t localOffsetAt(int64_t seconds) {
  time_t t = static_cast<time_t>(seconds);
  struct tm tm {};
  if (localtime_r(&t, &tm) == nullptr) return 0;
  return static_cast<int32_t>(tm.tm_gmtoff);
}

}  // namespace velmorin::model
