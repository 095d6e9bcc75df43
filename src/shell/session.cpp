/*
 * Runs a shell's life in a fixed order: quit signals, application, bridge, published record, then
 * the lifecycle until a quit goes through, and the stops in reverse. run() is for a session whose
 * open() returned a port.
 */
#include "shell/session.hpp"

#include "bridge/bridge_server.hpp"
#include "shell/application.hpp"
#include "shell/diagnostics.hpp"
#include "shell/instance.hpp"
#include "shell/lifecycle.hpp"
#include "shell/process_id.hpp"
#include "shell/quit_signals.hpp"
#include "shell/shell_host.hpp"

namespace velmorin::shell {

ShellSession::ShellSession(SessionParts parts) : parts_(std::move(parts)) {}

ShellSession::~ShellSession() {
  // Signals go first, so that no quit request reaches the host during the rest of the teardown.
  signals_.reset();
  ctx_.Cancel();
}

std::optional<int> ShellSession::open() {
  auto signals = QuitSignals::Install([host = &parts_.host] { host->Quit(); });
  if (signals) {
    signals_ = std::move(*signals);
  } else {
    writeDiagnostic(signals.error().message());
  }

  if (auto started = parts_.app.Startup(parts_.host, ctx_); !started) {
    writeDiagnostic(started.error().message());
    // Shutdown follows a failed Startup too, so the application must cope with being only partly
    // started.
    parts_.app.Shutdown();
    return std::nullopt;
  }
  auto port = parts_.bridge.Start();
  if (!port) {
    writeDiagnostic(port.error().message());
    parts_.app.Shutdown();
    return std::nullopt;
  }
  // The port is known only once the bridge runs. A failed publish is reported, but the session
  // goes on.
  if (parts_.instance != nullptr) {
    if (auto s = parts_.instance->Publish({currentProcessId(), *port, parts_.token}); !s) {
      writeDiagnostic("single instance: " + s.error().message());
    }
  }
  return *port;
}

void ShellSession::run(const std::function<void()>& beforeStop) {
  parts_.lifecycle.run();
  // Runs while the bridge and the application are both still up.
  if (beforeStop) beforeStop();
  parts_.bridge.Stop();
  parts_.app.Shutdown();
}

}  // namespace velmorin::shell
