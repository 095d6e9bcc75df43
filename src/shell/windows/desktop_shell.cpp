#include "shell/windows/desktop_shell.hpp"

#include <condition_variable>
#include <mutex>
#include <optional>

#include "base/windows/wide.hpp"
#include "bridge/bridge_server.hpp"
#include "platform/foreground.hpp"
#include "shell/bridged_host.hpp"
#include "shell/diagnostics.hpp"
#include "shell/instance.hpp"
#include "shell/lifecycle.hpp"
#include "shell/page_opener.hpp"
#include "shell/private_file.hpp"
#include "shell/session.hpp"
#include "shell/windows/dialogs.hpp"
#include "shell/windows/edge_app.hpp"
#include "shell/windows/notify_icon.hpp"

namespace velmorin::shell::windows {

namespace {

// A window asked for this recently may still be on its way: Edge takes a moment to show it.
constexpr auto kWindowPatience = std::chrono::seconds(10);

}  // namespace

// The application as the lifecycle sees it: the same, except that a refused quit is told
// to the end of the session, which waits for the quit's outcome.
class RefusalWatch final : public Application {
 public:
  RefusalWatch(Application& app, std::function<void()> refused)
      : app_(app), refused_(std::move(refused)) {}
  Status Startup(ShellHost& host, copier::RunContext ctx) override {
    return app_.Startup(host, ctx);
  }
  void DomReady() override { app_.DomReady(); }
  bool BeforeClose() override {
    const bool refuse = app_.BeforeClose();
    if (refuse) refused_();
    return refuse;
  }
  void Shutdown() override { app_.Shutdown(); }
  bridge::CallReply Call(std::string_view method, const nlohmann::json& args) override {
    return app_.Call(method, args);
  }

 private:
  Application& app_;
  std::function<void()> refused_;
};

struct DesktopShell::Impl final : public BridgedHost {
  explicit Impl(DesktopShellOptions o)
      : options(std::move(o)), tray([this] { return sessionEnds(); }) {}

  int run(Application& app, const std::string& token, InstanceLock* instance);
  bool sessionEnds();
  void secondStart();
  // The page's window, found by its title; null when it is not open.
  HWND findWindow() const;
  void openWindow();

  // ShellHost.
  std::string_view Mode() const override { return "desktop"; }
  Result<Answer> Question(std::string_view title, std::string_view message) override {
    return askQuestion(findWindow(), title, message);
  }
  Result<std::string> SelectFolder(std::string_view title) override {
    auto chosen = pick(findWindow(), PickerKind::Folder, title);
    if (!chosen) return fail(chosen.error());
    return chosen->empty() ? std::string() : chosen->front();
  }
  Result<std::vector<std::string>> SelectFiles(std::string_view title) override {
    return pick(findWindow(), PickerKind::Files, title);
  }
  void Quit() override {
    if (lifecycle) lifecycle->requestQuit();
  }
  // Closing hides: Edge's window goes, and Show opens it again.
  void Hide() override {
    if (HWND w = findWindow()) ShowWindow(w, SW_HIDE);
  }
  void Show() override;
  void Unminimise() override {
    HWND w = findWindow();
    if (w != nullptr && IsIconic(w)) ShowWindow(w, SW_RESTORE);
  }
  void OnSecondInstance(std::function<void()> handler) override {
    std::lock_guard lock(mu);
    secondInstance = std::move(handler);
  }

  DesktopShellOptions options;
  std::wstring wideTitle;

  // The end of the quit, for the end of the session to wait on.
  std::mutex endMu;
  std::condition_variable endCv;
  bool running = false;  // between the lifecycle's start and the application's Shutdown
  bool ended = false;
  bool refused = false;

  // Made by run before any other thread of the shell exists.
  std::unique_ptr<RefusalWatch> watched;
  std::unique_ptr<Lifecycle> lifecycle;
  std::unique_ptr<bridge::BridgeServer> bridge;
  std::string token;
  std::string address;

  std::mutex mu;  // guards secondInstance and openedAt
  std::function<void()> secondInstance;
  std::optional<std::chrono::steady_clock::time_point> openedAt;
  bool ran = false;

  // Declared last: its window's thread, which may be waiting in sessionEnds, ends first.
  NotifyIconBackend tray;
};

HWND DesktopShell::Impl::findWindow() const {
  return wideTitle.empty() ? nullptr : FindWindowW(nullptr, wideTitle.c_str());
}

void DesktopShell::Impl::Show() {
  if (HWND w = findWindow()) {
    ShowWindow(w, IsIconic(w) ? SW_RESTORE : SW_SHOW);
    (void)platform::BringToForeground(options.title);
    return;
  }
  openWindow();
}

void DesktopShell::Impl::openWindow() {
  if (!options.openWindow || options.dataDir.empty() || address.empty()) return;
  {
    std::lock_guard lock(mu);
    const auto now = std::chrono::steady_clock::now();
    if (openedAt && now - *openedAt < kWindowPatience) return;
    openedAt = now;
  }
  if (auto edge = findEdge()) {
    if (auto s = startEdge(*edge, address, edgeProfileFolder(options.dataDir)); s)
      return;
    else
      writeDiagnostic(s.error().message());
  }
  // No Edge: the default browser, as in browser mode.
  if (auto s = openPageInBrowser(options.dataDir, bridge->port(), token); !s) {
    writeDiagnostic(s.error().message());
  }
}

void DesktopShell::Impl::secondStart() {
  std::function<void()> handler;
  {
    std::lock_guard lock(mu);
    handler = secondInstance;
  }
  if (handler) handler();
  // The window comes back even when the application asked for nothing more.
  Show();
}

bool DesktopShell::Impl::sessionEnds() {
  {
    std::lock_guard lock(endMu);
    if (!running) return true;  // nothing to end yet, or ended already
    refused = false;
  }
  Quit();
  std::unique_lock lock(endMu);
  endCv.wait(lock, [this] { return ended || refused; });
  return ended;
}

int DesktopShell::Impl::run(Application& app, const std::string& tokenIn, InstanceLock* instance) {
  token = tokenIn;
  auto wide = win::toWide(options.title);
  if (wide) wideTitle = std::move(*wide);
  watched = std::make_unique<RefusalWatch>(app, [this] {
    {
      std::lock_guard lock(endMu);
      refused = true;
    }
    endCv.notify_all();
  });
  lifecycle = std::make_unique<Lifecycle>(*watched, options.pageReadyFallback);
  bridge = std::make_unique<bridge::BridgeServer>(
      app, bridgeOptions("desktop", token, [this] { secondStart(); }));
  serveThrough(*bridge, *lifecycle);

  ShellSession session({app, *this, *bridge, *lifecycle, token, instance});
  const auto port = session.open();
  if (!port) return 1;
  {
    std::lock_guard lock(endMu);
    running = true;
  }
  address = pageAddress(*port, token);
  openWindow();

  session.run();
  {
    std::lock_guard lock(endMu);
    running = false;
    ended = true;
  }
  endCv.notify_all();
  if (!options.dataDir.empty()) removePrivateFile(options.dataDir + "/" + std::string(kOpenFile));
  return 0;
}

DesktopShell::DesktopShell(DesktopShellOptions options)
    : impl_(std::make_unique<Impl>(std::move(options))) {}

DesktopShell::~DesktopShell() = default;

tray::TrayBackend& DesktopShell::trayBackend() { return impl_->tray; }

HWND DesktopShell::sessionWindow() const { return impl_->tray.window(); }

int DesktopShell::Run(Application& app) {
  auto& s = *impl_;
  if (s.ran) return 1;
  s.ran = true;
  return runInstance(
      s.options.dataDir, s.options.handOverPatience,
      [&](const std::string& token, InstanceLock* lock) { return s.run(app, token, lock); });
}

}  // namespace velmorin::shell::windows
