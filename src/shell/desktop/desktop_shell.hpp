#pragma once
// The desktop shell: a GTK window showing the page from the program's own loopback
// bridge (the same bridge as browser mode, told it is "desktop"), the tray icon through
// the desktop's notification area, GTK dialogs for the question and the pickers, and file
// drops reported to the page. Closing the window hides it; SIGINT and SIGTERM are quit
// requests. One instance runs per data folder: a second start shows the first one's
// window and ends with status 0.
#include <chrono>
#include <memory>
#include <string>

#include "platform/foreground.hpp"
#include "shell/application.hpp"
#include "shell/desktop/indicator.hpp"
#include "shell/desktop/texts.hpp"
#include "shell/desktop/window.hpp"
#include "tray/backend.hpp"

namespace velmorin::shell::desktop {

struct DesktopShellOptions {
  WindowLook look{texts::kWindowTitle, 1100, 760, 900, 600, {245, 247, 250}};
  // The data folder, for the single-instance files; "" when it is not known (then there
  // is no single instance, and the application reports the missing folder itself).
  std::string dataDir;
  std::chrono::milliseconds pageReadyFallback{5000};
  std::chrono::milliseconds handOverPatience{15000};
  // Makes the tray's indicator; empty: Ayatana AppIndicator.
  IndicatorFactory makeIndicator;
};

// Opens the display for GTK; false when there is none to open (then browser mode serves).
// Once per process, before any DesktopShell runs.
bool openDisplay();

class DesktopShell {
 public:
  // Made on the thread that will call Run (it becomes GTK's main thread).
  explicit DesktopShell(DesktopShellOptions options);
  ~DesktopShell();
  DesktopShell(const DesktopShell&) = delete;
  DesktopShell& operator=(const DesktopShell&) = delete;

  // For the application: the tray's backend and the raiser of BringToForeground. Both
  // may be used from any thread until Run has returned.
  tray::TrayBackend& trayBackend();
  platform::WindowRaiser raiser();

  // Runs the application until a quit request goes through; returns the exit status.
  // Once per shell.
  int Run(Application& app);

  // Runs `script` in the page and returns its value as JSON text; fails when there is no
  // page (yet or any more) or the script fails. Any thread but the main one. Tests and
  // diagnostics look into the page with it.
  Result<std::string> evaluateScript(const std::string& script);
  // Whether the window is shown; false when there is none. Any thread but the main one.
  bool windowVisible();
  // Whether the window is minimised (iconified). Any thread but the main one.
  bool windowMinimised();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace velmorin::shell::desktop
