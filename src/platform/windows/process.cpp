#include "platform/process.hpp"

#include "base/windows/wide.hpp"

namespace velmorin::platform {
namespace {

Result<std::wstring> commandLine(const std::vector<std::string>& argv) {
  std::wstring line;
  for (const auto& arg : argv) {
    auto wide = win::toWide(arg);
    if (!wide) return fail(wide.error());
    if (!line.empty()) line += L' ';
    line += win::quoteArgument(*wide);
  }
  return line;
}

// Starts the program with its window hidden and no handle of ours inherited.
Result<PROCESS_INFORMATION> start(const std::vector<std::string>& argv, DWORD flags) {
  if (argv.empty() || argv.front().empty()) return fail("start: no program given");
  auto line = commandLine(argv);
  if (!line) return fail(Error::wrap("start " + argv.front() + ": ", line.error()));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, line->data(), nullptr, nullptr, FALSE, flags, nullptr, nullptr,
                      &startup, &process)) {
    return fail(win::winError("start " + argv.front(), GetLastError()));
  }
  return process;
}

}  // namespace

Result<int> runProcess(const std::vector<std::string>& argv) {
  auto process = start(argv, 0);
  if (!process) return fail(process.error());
  WaitForSingleObject(process->hProcess, INFINITE);
  DWORD code = 0;
  BOOL known = GetExitCodeProcess(process->hProcess, &code);
  DWORD err = GetLastError();
  CloseHandle(process->hThread);
  CloseHandle(process->hProcess);
  if (!known) return fail(win::winError("wait " + argv.front(), err));
  return static_cast<int>(code);
}

Status spawnDetached(const std::vector<std::string>& argv) {
  // A console of its own, hidden like its window, rather than none at all: the console
  // programs a script runs would otherwise each open a visible console of their own.
  auto process = start(argv, CREATE_NEW_PROCESS_GROUP | CREATE_NEW_CONSOLE);
  if (!process) return fail(process.error());
  CloseHandle(process->hThread);
  CloseHandle(process->hProcess);
  return {};
}

}  // namespace velmorin::platform
