/*
 * Passes the scheduler's shutdown requests straight to the platform layer and returns its status
 * unchanged.
 */
#include "platform/shutdown.hpp"
#include "scheduler/adapters.hpp"

namespace velmorin::scheduler {

Status PlatformShutdown::ScheduleShutdown(int seconds) {
  return platform::ScheduleShutdown(seconds);
}

Status PlatformShutdown::AbortShutdown() { return platform::AbortShutdown(); }

}  // namespace velmorin::scheduler
