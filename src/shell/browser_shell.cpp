/*
 * Runs the application with the bridge as its front end. runBrowserShell builds a shell around the
 * token and lock it is handed; Run opens the session, prints the address, opens the page and then
 * blocks until the session ends. Dialog and picker requests fail with a text, and window requests
 * do nothing. A second start arrives through the bridge's onShow callback, which runs the
 * registered handler and opens the page again.
 */
#include "shell/browser_shell.hpp"

#include <mutex>

#include "bridge/bridge_server.hpp"
#include "shell/bridged_host.hpp"
#include "shell/diagnostics.hpp"
#include "shell/instance.hpp"
#include "shell/lifecycle.hpp"
#include "shell/page_opener.hpp"
#include "shell/private_file.hpp"
#include "shell/session.hpp"

namespace velmorin::shell {

namespace {

class BrowserShell final : public BridgedHost {
 public:
  // bridge_ is built from browserBridgeOptions(), which reads options_ and token_, so both must
  // stay declared ahead of it. `options` is kept by reference and has to outlive the shell.
  BrowserShell(Application& app, const BrowserShellOptions& options, std::string token)
      : app_(app),
        options_(options),
        token_(std::move(token)),
        bridge_(app, browserBridgeOptions()),
        lifecycle_(app, options.pageReadyFallback) {
    serveThrough(bridge_, lifecycle_);
  }

  int Run(InstanceLock* instance);

  std::string_view Mode() const override { return "browser"; }
  Result<Answer> Question(std::string_view, std::string_view) override {
    return fail("no dialog in browser mode");
  }
  Result<std::string> SelectFolder(std::string_view) override { return fail(PickerInPage()); }
  Result<std::vector<std::string>> SelectFiles(std::string_view) override {
    return fail(PickerInPage());
  }
  void Quit() override { lifecycle_.requestQuit(); }
  // There is no window to hide, show or restore.
  void Hide() override {}
  void Show() override {}
  void Unminimise() override {}
  void OnSecondInstance(std::function<void()> handler) override {
    std::lock_guard lock(mu_);
    secondInstance_ = std::move(handler);
  }

 private:
  bridge::BridgeOptions browserBridgeOptions() {
    auto b = bridgeOptions("browser", token_, [this] { secondStart(); });
    b.port = options_.port;
    b.folderListing = true;
    b.homeDir = options_.homeDir.empty() ? "/" : options_.homeDir;
    return b;
  }

  void secondStart() {
    std::function<void()> handler;
    {
      std::lock_guard lock(mu_);
      // Copied under the lock and called after it is released, so a handler that calls
      // OnSecondInstance does not deadlock on mu_.
      handler = secondInstance_;
    }
    if (handler) handler();
    openPage();
  }

  void openPage() {
    if (!options_.openBrowser || options_.dataDir.empty()) return;
    // A failure is only reported: the address has already been printed, and the program runs on.
    if (auto s = openPageInBrowser(options_.dataDir, bridge_.port(), token_); !s) {
      writeDiagnostic(s.error().message());
    }
  }

  Application& app_;
  const BrowserShellOptions& options_;
  std::string token_;
  bridge::BridgeServer bridge_;
  Lifecycle lifecycle_;

  std::mutex mu_;  // guards secondInstance_
  std::function<void()> secondInstance_;
};

int BrowserShell::Run(InstanceLock* instance) {
  ShellSession session({app_, *this, bridge_, lifecycle_, token_, instance});
  const auto port = session.open();
  if (!port) return 1;
  std::fprintf(options_.out, "Velmorin listening on %s\n", pageAddress(*port, token_).c_str());
  // A redirected stream is usually block-buffered; without the flush a reader would wait for the
  // address while the session runs.
  std::fflush(options_.out);
  openPage();

  session.run();
  // The same condition as in openPage; otherwise this run asked for no page file.
  if (options_.openBrowser && !options_.dataDir.empty()) {
    removePrivateFile(options_.dataDir + "/" + std::string(kOpenFile));
  }
  return 0;
}

}  // namespace

int runBrowserShell(Application& app, const BrowserShellOptions& options) {
  return runInstance(options.dataDir, options.handOverPatience,
                     [&](const std::string& token, InstanceLock* lock) {
                       BrowserShell shell(app, options, token);
                       return shell.Run(lock);
                     });
}

}  // namespace velmorin::shell
