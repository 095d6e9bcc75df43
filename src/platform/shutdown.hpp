#pragma once
// Asking the system to power off after a delay, and taking the request back. Both run the
// system's shutdown program, found on PATH, and wait for it; they keep no state.
// Linux: "shutdown -P +M" with the delay in whole minutes, rounded up, and "shutdown -c".
// Windows: "shutdown.exe /s /f /t SECONDS" and "shutdown.exe /a", with no window shown.
#include "model/error.hpp"

namespace velmorin::platform {

// Fails when the program cannot be started or ends with a status other than 0; no
// retry is made, and what the program did before it failed stays as it is.
Status ScheduleShutdown(int seconds);
Status AbortShutdown();

}  // namespace velmorin::platform
