#include "platform/shutdown.hpp"

#include <string>

#include "platform/process.hpp"

namespace velmorin::platform {

Status ScheduleShutdown(int seconds) {
  return runChecked({"shutdown.exe", "/s", "/f", "/t", std::to_string(seconds)});
}

Status AbortShutdown() { return runChecked({"shutdown.exe", "/a"}); }

}  // namespace velmorin::platform
