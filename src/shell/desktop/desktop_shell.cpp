/*
 * Runs the application behind a GTK window that shows the bridge's page. GTK objects are touched
 * on the main thread alone: host calls from other threads are either posted there and forgotten,
 * or awaited when they need an answer. run opens the session first, because the window needs the
 * bridge's port, then keeps the main thread in GTK's loop while a second thread waits for the quit
 * and takes the session down. Window and dialogs exist for part of the run, so the code that uses
 * them from outside checks for null first.
 */
#include "shell/desktop/desktop_shell.hpp"

#include <gtk/gtk.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>

#include "bridge/bridge_server.hpp"
#include "platform/process.hpp"
#include "shell/bridged_host.hpp"
#include "shell/desktop/dialogs.hpp"
#include "shell/desktop/main_thread.hpp"
#include "shell/desktop/notices.hpp"
#include "shell/desktop/tray_backend.hpp"
#include "shell/desktop/web_policy.hpp"
#include "shell/diagnostics.hpp"
#include "shell/instance.hpp"
#include "shell/lifecycle.hpp"
#include "shell/page_opener.hpp"
#include "shell/session.hpp"

namespace velmorin::shell::desktop {

namespace {

constexpr const char* kClosed = "the window is closed";
constexpr const char* kIndicatorId = "velmorin";

// A folder of this user's own for the tray's icon files; "" when none can be made.
std::string makeIconFolder() {
  const char* base = std::getenv("XDG_RUNTIME_DIR");
  // An unset, empty or unwritable XDG_RUNTIME_DIR falls through to TMPDIR, and an unset or empty
  // TMPDIR to /tmp. With neither variable set the pattern is "/tmp/velmorin-icons-XXXXXX".
  if (base == nullptr || *base == '\0' || ::access(base, W_OK) != 0) base = std::getenv("TMPDIR");
  if (base == nullptr || *base == '\0') base = "/tmp";
  std::string pattern = std::string(base) + "/velmorin-icons-XXXXXX";
  // mkdtemp replaces the six X's in place and makes the folder with access for this user alone, so
  // `pattern` afterwards holds the real name.
  if (::mkdtemp(pattern.data()) == nullptr) {
    writeDiagnostic(sysError("tray icons: make " + pattern, errno).message());
    return {};
  }
  return pattern;
}

void openOutside(const std::string& uri) {
  // Addresses the policy does not accept are dropped without a message.
  if (!opensInSystemBrowser(uri)) return;
  if (auto s = platform::spawnDetached({"xdg-open", uri}); !s) {
    writeDiagnostic("open in the system browser: " + s.error().message());
  }
}

}  // namespace

bool openDisplay() {
  // The window's class, which desktops match with the menu entry velmorin.desktop.
  g_set_prgname("velmorin");
  g_set_application_name("Velmorin");
  // The program name has to be set before this call, since GTK derives the window class from it.
  // The call also sets the process's locale, so LC_NUMERIC can be put back to "C" only afterwards.
  if (!gtk_init_check(nullptr, nullptr)) return false;
  // GTK takes the user's locale for its texts; numbers keep the C form the JSON code and
  // the diagnostics assume.
  std::setlocale(LC_NUMERIC, "C");
  return true;
}

// Members are built in the order they are declared: `tray` takes `main` and `iconFolder`, and
// `notices` takes `notifier`, so those must stay ahead of them.
struct DesktopShell::Impl final : public BridgedHost {
  explicit Impl(DesktopShellOptions o)
      : options(std::move(o)),
        iconFolder(makeIconFolder()),
        tray(main, options.makeIndicator ? options.makeIndicator : IndicatorFactory([] {
               return makeAppIndicator(kIndicatorId);
             }),
             iconFolder) {}

  ~Impl() override {
    if (!iconFolder.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(iconFolder, ec);
    }
  }

  int run(Application& app, const std::string& token, InstanceLock* instance);
  void secondStart();

  // ShellHost.
  std::string_view Mode() const override { return "desktop"; }
  Result<Answer> Question(std::string_view title, std::string_view message) override;
  Result<std::string> SelectFolder(std::string_view title) override;
  Result<std::vector<std::string>> SelectFiles(std::string_view title) override;
  void Quit() override {
    // Before run has made the lifecycle there is nothing to quit, and the request is dropped.
    if (lifecycle) lifecycle->requestQuit();
  }
  void Hide() override {
    // The window is tested inside the posted step, on the thread that makes and destroys it; a
    // request that finds no window does nothing.
    main.post([this] {
      if (window) window->hide();
    });
  }
  void Show() override {
    main.post([this] {
      if (window) window->show();
    });
  }
  void Unminimise() override {
    main.post([this] {
      if (window) window->unminimise();
    });
  }
  void OnSecondInstance(std::function<void()> handler) override {
    std::lock_guard lock(mu);
    secondInstance = std::move(handler);
  }
  void Notify(std::string_view title, std::string_view body) override {
    // The texts are copied because the views may be gone by the time the main thread gets to the
    // step.
    main.post([this, t = std::string(title), b = std::string(body)] { notices.TaskEnded(t, b); });
  }

  // Main thread: shown, not minimised, and the window the user works in.
  bool windowInSight() const {
    if (!window || !window->visible()) return false;
    GtkWindow* w = window->window();
    if (!gtk_window_is_active(w)) return false;
    GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(w));
    // An active window without a GDK surface has no state to read and counts as in sight.
    return surface == nullptr || (gdk_window_get_state(surface) & GDK_WINDOW_STATE_ICONIFIED) == 0;
  }

  DesktopShellOptions options;
  MainThread main;
  std::unique_ptr<Notifier> notifier = makeDesktopNotifier();
  Notices notices{*notifier, [this] { return windowInSight(); }};
  std::string iconFolder;
  IndicatorTrayBackend tray;

  // Made by run before any other thread exists, gone after they have all ended.
  Application* app = nullptr;
  std::unique_ptr<Lifecycle> lifecycle;
  std::unique_ptr<bridge::BridgeServer> bridge;

  // Main thread only.
  std::unique_ptr<MainWindow> window;
  std::unique_ptr<Dialogs> dialogs;

  std::mutex mu;
  std::function<void()> secondInstance;
  // Set by the first Run and never cleared, which is what limits a shell to one run.
  bool ran = false;
};

Result<Answer> DesktopShell::Impl::Question(std::string_view title, std::string_view message) {
  // The caller waits while the main thread shows the dialog, and `done` carries the answer back.
  // Two cases give kClosed: no Dialogs object exists, or await comes back without a result.
  // SelectFolder and SelectFiles work the same way.
  return main
      .await<Result<Answer>>([this, t = std::string(title), m = std::string(message)](auto done) {
        if (!dialogs) return done(fail(kClosed));
        dialogs->question(t, m, done);
      })
      .value_or(fail(kClosed));
}

Result<std::string> DesktopShell::Impl::SelectFolder(std::string_view title) {
  return main
      .await<Result<std::string>>([this, t = std::string(title)](auto done) {
        if (!dialogs) return done(fail(kClosed));
        dialogs->pickFolder(t, done);
      })
      .value_or(fail(kClosed));
}

Result<std::vector<std::string>> DesktopShell::Impl::SelectFiles(std::string_view title) {
  return main
      .await<Result<std::vector<std::string>>>([this, t = std::string(title)](auto done) {
        if (!dialogs) return done(fail(kClosed));
        dialogs->pickFiles(t, done);
      })
      .value_or(fail(kClosed));
}

void DesktopShell::Impl::secondStart() {
  std::function<void()> handler;
  {
    std::lock_guard lock(mu);
    // Called on a copy outside the lock, so the handler may itself call OnSecondInstance.
    handler = secondInstance;
  }
  if (handler) handler();
  // The window comes back even when the application asked for nothing more.
  main.post([this] {
    if (window) window->raise(options.look.title);
  });
}

int DesktopShell::Impl::run(Application& a, const std::string& token, InstanceLock* instance) {
  app = &a;
  lifecycle = std::make_unique<Lifecycle>(a, options.pageReadyFallback);
  bridge = std::make_unique<bridge::BridgeServer>(
      a, bridgeOptions("desktop", token, [this] { secondStart(); }));
  // Must come before the session opens: an event emitted while the hub is still unnamed is
  // dropped.
  serveThrough(*bridge, *lifecycle);

  ShellSession session({a, *this, *bridge, *lifecycle, token, instance});
  const auto port = session.open();
  // No window or second thread exists yet, so there is nothing to take down here.
  if (!port) return 1;

  WindowLinks links;
  links.address = pageAddress(*port, token);
  links.port = *port;
  links.onDrop = [this](PagePoint at, std::vector<std::string> paths) {
    EmitEncoded(kDropEvent, dropPayload(at, paths));
  };
  links.openOutside = openOutside;
  links.trayShown = [this] { return tray.shown(); };
  // The links capture this Impl, which outlives the window: run resets the window before it
  // returns.
  window = std::make_unique<MainWindow>(options.look, std::move(links));
  dialogs = std::make_unique<Dialogs>(window->window());

  // The quit went through: no dialog is left waiting, the bridge stops taking calls, the
  // application shuts down, and only then does the main loop end.
  std::thread sequence([this, &session] {
    // session.run blocks until the quit, so it cannot sit on the main thread, which has to keep
    // serving GTK. Its callback posts closeAll, which answers the open dialogs, so calls waiting
    // in Question or a picker can return.
    session.run([this] { main.post([this] { dialogs->closeAll(); }); });
    main.post([] { gtk_main_quit(); });
  });
  gtk_main();
  // Joined before anything is taken down, because the thread uses `session`, a local of this
  // function, and posts steps that use `dialogs`.
  sequence.join();
  main.close();
  // Dialogs go before the window: they keep a plain pointer to it, and GTK would destroy a
  // question along with its parent while its entry is still listed.
  dialogs.reset();
  window.reset();
  return 0;
}

DesktopShell::DesktopShell(DesktopShellOptions options)
    : impl_(std::make_unique<Impl>(std::move(options))) {}

DesktopShell::~DesktopShell() = default;

tray::TrayBackend& DesktopShell::trayBackend() { return impl_->tray; }

platform::WindowRaiser DesktopShell::raiser() {
  // Holds a plain pointer to the Impl, so the function must not be called once the shell is gone.
  // No window, or no result from the main thread, reads as false.
  return [impl = impl_.get()](std::string_view title) {
    return impl->main
        .call([impl, t = std::string(title)] { return impl->window && impl->window->raise(t); })
        .value_or(false);
  };
}

int DesktopShell::Run(Application& app) {
  auto& s = *impl_;
  // A second Run returns status 1 and leaves the state of the first untouched.
  if (s.ran) return 1;
  s.ran = true;
  return runInstance(
      s.options.dataDir, s.options.handOverPatience,
      [&](const std::string& token, InstanceLock* lock) { return s.run(app, token, lock); });
}

Result<std::string> DesktopShell::evaluateScript(const std::string& script) {
  auto* impl = impl_.get();
  // The script is copied into the step. `done` is handed on to the window, so the result may come
  // after the step itself has returned.
  return impl->main
      .await<Result<std::string>>([impl, script](auto done) {
        if (!impl->window) return done(fail(kClosed));
        impl->window->evaluate(script, done);
      })
      .value_or(fail(kClosed));
}

bool DesktopShell::windowMinimised() {
  auto* impl = impl_.get();
  // False covers three cases: not minimised, no window, and no result from the main thread.
  // windowVisible folds its cases in the same way.
  return impl->main.call([impl] { return impl->window && impl->window->minimised(); })
      .value_or(false);
}

bool DesktopShell::windowVisible() {
  auto* impl = impl_.get();
  return impl->main.call([impl] { return impl->window && impl->window->visible(); })
      .value_or(false);
}

}  // namespace velmorin::shell::desktop
