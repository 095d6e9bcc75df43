#include "shell/quit_signals.hpp"

#include <windows.h>

#include <condition_variable>
#include <mutex>

#include "base/windows/wide.hpp"

namespace velmorin::shell {

namespace {

// Closing, logging off and shutting down end the process when the handler returns, or
// after the system's allowance (5 s) in any case: the wait for Shutdown stays below it.
constexpr DWORD kEndingPatienceMs = 4500;

}  // namespace

struct QuitSignals::Impl {
  std::function<void()> onQuit;
  // Set when the QuitSignals goes, that is once the shell has shut the application down.
  // Never closed: a handler of an ending session may still wait on it until the end.
  HANDLE released = nullptr;
};

namespace {

// The handler is a plain function of the process, so the QuitSignals it serves is too.
// `calls` counts the handlers inside onQuit: the QuitSignals outlives them.
std::mutex gMu;
std::condition_variable gIdle;
QuitSignals::Impl* gCurrent = nullptr;
int gCalls = 0;

BOOL WINAPI onConsoleControl(DWORD event) {
  const bool ending =
      event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT;
  if (!ending && event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  QuitSignals::Impl* q = nullptr;
  {
    std::lock_guard lock(gMu);
    if (gCurrent == nullptr) return FALSE;  // the system's default: the process ends
    q = gCurrent;
    ++gCalls;
  }
  // The system already runs this on a thread of its own.
  q->onQuit();
  const HANDLE released = q->released;
  {
    std::lock_guard lock(gMu);
    --gCalls;
  }
  gIdle.notify_all();
  if (ending) WaitForSingleObject(released, kEndingPatienceMs);
  return TRUE;
}

}  // namespace

QuitSignals::QuitSignals(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

QuitSignals::~QuitSignals() {
  SetConsoleCtrlHandler(onConsoleControl, FALSE);
  {
    std::unique_lock lock(gMu);
    gCurrent = nullptr;
    gIdle.wait(lock, [] { return gCalls == 0; });
  }
  // A handler of an ending session may return now: the process is about to end anyway.
  SetEvent(impl_->released);
}

Result<std::unique_ptr<QuitSignals>> QuitSignals::Install(std::function<void()> onQuit) {
  auto impl = std::make_unique<Impl>();
  impl->onQuit = std::move(onQuit);
  impl->released = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (impl->released == nullptr) return fail(win::winError("quit signals", GetLastError()));
  {
    std::lock_guard lock(gMu);
    gCurrent = impl.get();
  }
  if (!SetConsoleCtrlHandler(onConsoleControl, TRUE)) {
    const DWORD err = GetLastError();
    std::lock_guard lock(gMu);
    gCurrent = nullptr;
    return fail(win::winError("quit signals", err));
  }
  return std::unique_ptr<QuitSignals>(new QuitSignals(std::move(impl)));
}

}  // namespace velmorin::shell
