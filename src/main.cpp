// Velmorin's entry point: reads the command line and runs the application in a shell.
// Without --headless the desktop window is used where a display is present and the
// desktop shell was built (on Windows always: Edge's app window and the tray icon);
// otherwise, and with --headless, the page is served on loopback for the system browser.
// On Linux the same file makes both programs: `velmorin-desktop` with the window, and
// `velmorin` without it, which hands a start that wants a window over to
// `velmorin-desktop` beside it.
#include <cstdio>
#include <string_view>
#include <vector>

#include "app/app.hpp"
#include "shell/browser_shell.hpp"
#include "shell/command_line.hpp"
#include "shell/descriptor_limit.hpp"
#include "shell/diagnostics.hpp"
#include "shell/home_folder.hpp"
#include "store/store.hpp"
#ifdef VELMORIN_DESKTOP
#include "shell/desktop/desktop_shell.hpp"
#elif defined(_WIN32)
#include "shell/windows/desktop_shell.hpp"
#include "shell/windows/own_console.hpp"
#else
#include "shell/desktop_handoff.hpp"
#endif

int main(int argc, char** argv) {
  using namespace velmorin;
  std::vector<std::string_view> args(argv + 1, argv + argc);
  auto cl = shell::parseCommandLine(args);
  if (!cl) {
    std::fprintf(stderr, "velmorin: %s\n%s\n", cl.error().message().c_str(),
                 std::string(shell::kUsage).c_str());
    return 2;
  }
  if (cl->version) {
    std::puts(std::string(app::Version).c_str());
    return 0;
  }
  // Before any file or socket is opened, so both shells and the program a start hands
  // over to get the room; without it the program still runs, within the smaller limit.
  if (auto raised = shell::raiseDescriptorLimit(); !raised) {
    shell::writeDiagnostic(raised.error().message());
  }

#ifdef VELMORIN_DESKTOP
  if (!cl->headless && shell::desktop::openDisplay()) {
    shell::desktop::DesktopShellOptions desktopOptions;
    if (auto dir = store::DefaultDir()) desktopOptions.dataDir = *dir;
    shell::desktop::DesktopShell desktop(desktopOptions);
    app::App app({.trayBackend = &desktop.trayBackend(), .raise = desktop.raiser()});
    return desktop.Run(app);
  }
#elif defined(_WIN32)
  if (!cl->headless) {
    // Started from the Start menu, no console window stays open beside the tray.
    shell::windows::releaseOwnConsole();
    shell::windows::DesktopShellOptions desktopOptions;
    if (auto dir = store::DefaultDir()) desktopOptions.dataDir = *dir;
    shell::windows::DesktopShell desktop(desktopOptions);
    app::App app({.trayBackend = &desktop.trayBackend()});
    return desktop.Run(app);
  }
#else
  if (!cl->headless && shell::displayNamed()) {
    // Without a desktop program (a build without the window) the page goes to the browser.
    if (auto desktop = shell::desktopProgramBeside()) {
      auto why = shell::handOverTo(*desktop, argc, argv);
      shell::writeDiagnostic("desktop window: " + why.message());
    }
  }
#endif

  app::App app;

  shell::BrowserShellOptions options;
  options.port = cl->port;
  options.openBrowser = !cl->noBrowser;
  // Without a data folder the application's own start reports it; the shell then runs
  // without the single-instance files.
  if (auto dir = store::DefaultDir()) options.dataDir = *dir;
  options.homeDir = shell::homeFolder();
  return shell::runBrowserShell(app, options);
}
