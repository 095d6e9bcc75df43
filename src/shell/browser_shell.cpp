#include "shell/browser_shell.hpp"

#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <optional>

#include "shell/bridge_server.hpp"
#include "shell/diagnostics.hpp"
#include "shell/instance.hpp"
#include "shell/page_opener.hpp"
#include "shell/quit_signals.hpp"
#include "shell/shell_host.hpp"
#include "shell/token.hpp"

namespace velmorin::shell {

namespace {

class BrowserShell final : public ShellHost {
 public:
  BrowserShell(Application& app, const BrowserShellOptions& options, std::string token)
      : app_(app), options_(options), token_(std::move(token)), bridge_(app, bridgeOptions()) {
    bridge_.events().SetFirstSubscriberHook([this] {
      std::lock_guard lock(mu_);
      pageConnected_ = true;
      cv_.notify_all();
    });
  }

  int Run(InstanceLock* instance);

  std::string_view Mode() const override { return "browser"; }
  void EmitEncoded(std::string_view name, std::string payloadJson) override {
    bridge_.events().Emit(name, payloadJson);
  }
  Result<Answer> Question(std::string_view, std::string_view) override {
    return fail("no dialog in browser mode");
  }
  Result<std::string> SelectFolder(std::string_view) override { return fail(PickerInPage()); }
  Result<std::vector<std::string>> SelectFiles(std::string_view) override {
    return fail(PickerInPage());
  }
  void Quit() override {
    std::lock_guard lock(mu_);
    quitRequested_ = true;
    cv_.notify_all();
  }
  // There is no window to hide, show or restore.
  void Hide() override {}
  void Show() override {}
  void Unminimise() override {}
  void OnSecondInstance(std::function<void()> handler) override {
    std::lock_guard lock(mu_);
    secondInstance_ = std::move(handler);
  }

 private:
  BridgeOptions bridgeOptions() {
    BridgeOptions b;
    b.mode = "browser";
    b.port = options_.port;
    b.token = token_;
    b.pages = embeddedPageFiles();
    b.folderListing = true;
    b.homeDir = options_.homeDir.empty() ? "/" : options_.homeDir;
    b.onShow = [this] { secondStart(); };
    return b;
  }

  void secondStart() {
    std::function<void()> handler;
    {
      std::lock_guard lock(mu_);
      handler = secondInstance_;
    }
    if (handler) handler();
    openPage();
  }

  void openPage() {
    if (!options_.openBrowser || options_.dataDir.empty()) return;
    if (auto s = openPageInBrowser(options_.dataDir, bridge_.port(), token_); !s) {
      writeDiagnostic(s.error().message());
    }
  }

  void loop();

  Application& app_;
  const BrowserShellOptions& options_;
  std::string token_;
  BridgeServer bridge_;

  std::mutex mu_;
  std::condition_variable cv_;
  bool quitRequested_ = false;
  bool pageConnected_ = false;
  std::function<void()> secondInstance_;
};

// Runs the page-ready step and the quit requests on this one thread, so DomReady and
// BeforeClose never overlap and Shutdown never starts while DomReady is running.
void BrowserShell::loop() {
  auto readyAt = std::chrono::steady_clock::now() + options_.pageReadyFallback;
  bool ready = false;
  std::unique_lock lock(mu_);
  for (;;) {
    auto woken = [&] { return quitRequested_ || (!ready && pageConnected_); };
    if (ready) {
      cv_.wait(lock, woken);
    } else {
      cv_.wait_until(lock, readyAt, woken);
    }
    if (!ready && (pageConnected_ || std::chrono::steady_clock::now() >= readyAt)) {
      ready = true;
      lock.unlock();
      app_.DomReady();
      lock.lock();
      continue;
    }
    if (quitRequested_) {
      quitRequested_ = false;
      lock.unlock();
      bool refused = app_.BeforeClose();
      lock.lock();
      if (!refused) return;
    }
  }
}

int BrowserShell::Run(InstanceLock* instance) {
  auto signals = QuitSignals::Install([this] { Quit(); });
  if (!signals) writeDiagnostic(signals.error().message());

  auto ctx = copier::RunContext::Background();
  app_.Startup(*this, ctx);

  auto port = bridge_.Start();
  if (!port) {
    writeDiagnostic(port.error().message());
    app_.Shutdown();
    ctx.Cancel();
    return 1;
  }

  if (instance) {
    if (auto s = instance->Publish({static_cast<long>(getpid()), *port, token_}); !s) {
      writeDiagnostic("single instance: " + s.error().message());
    }
  }
  std::fprintf(options_.out, "Velmorin listening on %s\n", pageAddress(*port, token_).c_str());
  std::fflush(options_.out);
  openPage();

  loop();

  bridge_.Stop();
  app_.Shutdown();
  ctx.Cancel();
  if (options_.openBrowser && !options_.dataDir.empty()) {
    ::unlink((options_.dataDir + "/" + std::string(kOpenFile)).c_str());
  }
  return 0;
}

}  // namespace

int runBrowserShell(Application& app, const BrowserShellOptions& options) {
  std::optional<InstanceLock> instance;
  if (!options.dataDir.empty()) {
    auto lock = InstanceLock::Acquire(options.dataDir);
    if (!lock) {
      writeDiagnostic("single instance: " + lock.error().message());
    } else if (!*lock) {
      if (auto s = handOver(options.dataDir, options.handOverPatience); !s) {
        writeDiagnostic(s.error().message());
        return 1;
      }
      return 0;
    } else {
      instance.emplace(std::move(**lock));
    }
  }
  auto token = newToken();
  if (!token) {
    writeDiagnostic(token.error().message());
    return 1;
  }
  BrowserShell shell(app, options, *token);
  return shell.Run(instance ? &*instance : nullptr);
}

}  // namespace velmorin::shell
