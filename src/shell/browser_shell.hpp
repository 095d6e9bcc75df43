#pragma once
// Browser mode: the bridge alone, no window. The first line on standard output is the
// address to open (with the token); the page-ready step runs when the first page
// subscribes to the events, or a few seconds after start when none does; SIGINT and
// SIGTERM are quit requests. Only one instance runs per data folder: a second start asks
// the first to open the page again and ends with status 0.
#include <chrono>
#include <cstdio>
#include <string>

#include "shell/application.hpp"

namespace velmorin::shell {

struct BrowserShellOptions {
  int port = 0;
  bool openBrowser = true;
  // The data folder, for the single-instance files; "" when it is not known (then there
  // is no single instance, and the application reports the missing folder itself).
  std::string dataDir;
  std::string homeDir;  // where the page's pickers start
  std::chrono::milliseconds pageReadyFallback{5000};
  std::chrono::milliseconds handOverPatience{15000};
  std::FILE* out = stdout;  // where the listening line goes
};

// Runs the application until a quit request goes through; returns the exit status.
int runBrowserShell(Application& app, const BrowserShellOptions& options);

}  // namespace velmorin::shell
