#pragma once
// The program behind ScheduleShutdown and AbortShutdown on Windows, and the calls with the
// program given, so that tests can hand them a stand-in instead of the real one.
#include <string>

#include "base/error.hpp"

namespace velmorin::platform {

// "<system folder>\shutdown.exe", by its full path: a file of that name in the program's
// own or the current folder, which a bare name would find first, is never run.
Result<std::string> systemShutdownProgram();

// Runs `program` with "/s /f /t <seconds>" (or "/a"), its window hidden, and waits for it.
// Fails when it cannot be started or ends with a status other than 0.
Status scheduleShutdownWith(const std::string& program, int seconds);
Status abortShutdownWith(const std::string& program);

}  // namespace velmorin::platform
