#pragma once
// The desktop shell on Windows: the page from the program's own loopback bridge (told it is
// "desktop") in an Edge app window, or in the default browser where Edge is missing; the
// tray icon in the notification area; MessageBoxW for the question and IFileOpenDialog for
// the pickers. Closing the Edge window leaves the program running in the tray, from which
// "显示主窗口" raises the window or opens it again. Quit requests from the tray, the page,
// the console and the end of the Windows session all go through the one lifecycle. One
// instance runs per data folder: a second start shows the first one's window and ends with
// status 0. Compiled only for Windows.
#include <windows.h>

#include <chrono>
#include <memory>
#include <string>

#include "shell/application.hpp"
#include "shell/desktop/texts.hpp"
#include "tray/backend.hpp"

namespace velmorin::shell::windows {

struct DesktopShellOptions {
  std::string title = desktop::texts::kWindowTitle;  // the page sets the same one
  // The data folder, for the single-instance files and Edge's profile; "" when it is not
  // known (then there is no single instance and no window, and the application reports the
  // missing folder itself).
  std::string dataDir;
  std::chrono::milliseconds pageReadyFallback{5000};
  std::chrono::milliseconds handOverPatience{15000};
  // Whether to open the page's window at all (tests say no).
  bool openWindow = true;
};

class DesktopShell {
 public:
  explicit DesktopShell(DesktopShellOptions options);
  ~DesktopShell();
  DesktopShell(const DesktopShell&) = delete;
  DesktopShell& operator=(const DesktopShell&) = delete;

  // For the application: the tray's backend, usable from any thread until the shell goes.
  tray::TrayBackend& trayBackend();
  // The hidden window that owns the tray icon and hears the end of the Windows session.
  HWND sessionWindow() const;

  // Runs the application until a quit request goes through; returns the exit status.
  // Once per shell.
  int Run(Application& app);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace velmorin::shell::windows
