#include "platform/shutdown.hpp"

#include <string>

#include "base/windows/wide.hpp"
#include "platform/process.hpp"
#include "platform/windows/shutdown_program.hpp"

namespace velmorin::platform {

Result<std::string> systemShutdownProgram() {
  wchar_t dir[MAX_PATH + 1];
  const UINT n = GetSystemDirectoryW(dir, MAX_PATH + 1);
  // On success the count leaves out the terminator; a count above MAX_PATH is the size a larger
  // buffer would need, and `dir` then holds no usable path.
  if (n == 0 || n > MAX_PATH) return fail(win::winError("system folder", GetLastError()));
  return win::toUtf8(std::wstring_view(dir, n)) + "\\shutdown.exe";
}

Status scheduleShutdownWith(const std::string& program, int seconds) {
  // The delay is passed in seconds as given, without the rounding to minutes done on Linux.
  return runChecked({program, "/s", "/f", "/t", std::to_string(seconds)});
}

Status abortShutdownWith(const std::string& program) { return runChecked({program, "/a"}); }

Status ScheduleShutdown(int seconds) {
  auto program = systemShutdownProgram();
  if (!program) return fail(program.error());
  return scheduleShutdownWith(*program, seconds);
}

Status AbortShutdown() {
  auto program = systemShutdownProgram();
  if (!program) return fail(program.error());
  return abortShutdownWith(*program);
}

}  // namespace velmorin::platform
