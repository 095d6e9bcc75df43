#include "platform/shutdown.hpp"

#include "platform/process.hpp"

namespace velmorin::platform {

Status ScheduleShutdown(int seconds) {
  // shutdown(8) counts in whole minutes; rounding up never powers off earlier than asked.
  int minutes = seconds <= 0 ? 0 : (seconds + 59) / 60;
  return runChecked({"shutdown", "-P", "+" + std::to_string(minutes)});
}

Status AbortShutdown() { return runChecked({"shutdown", "-c"}); }

}  // namespace velmorin::platform
