#pragma once
// Asking the system to power off after a delay, and taking the request back. Both run the
// system's shutdown program and wait for it; they keep no state.
// Linux: "shutdown -P +M" with the delay in whole minutes, rounded up, and "shutdown -c",
// the program found on PATH.
// Windows: "shutdown.exe /s /f /t SECONDS" and "shutdown.exe /a" from the system folder,
// with no window shown.
#include "base/error.hpp"

namespace velmorin::platform {

// Fails when the program cannot be started or ends with a status other than 0; no
// retry is made, and what the program did before it failed stays as it is.
Status ScheduleShutdown(int seconds);
Status AbortShutdown();

}  // namespace velmorin::platform
