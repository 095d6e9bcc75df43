#include "shell/windows/desktop_shell.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "shell/fake_app.hpp"
#include "support/temp_folder.hpp"

namespace velmorin::shell::windows {
namespace {

using testing::FakeApp;

struct ShellSessionCase {
  const char* name;
  int refusals;  // quits the application refuses first
  LRESULT answer;
  bool shutDownBeforeTheAnswer;
};

class DesktopShellSession : public ::testing::TestWithParam<ShellSessionCase> {};

// The end of the Windows session is a quit request like any other: it passes BeforeClose,
// and the answer waits until Shutdown has run (the task file written) or the quit was refused.
TEST_P(DesktopShellSession, QuitsThroughTheLifecycleBeforeAnswering) {
  const auto& c = GetParam();
  DesktopShellOptions options;
  options.dataDir = velmorin::testing::makeTempFolder("desktop");
  options.openWindow = false;
  options.pageReadyFallback = std::chrono::milliseconds(50);
  DesktopShell shell(options);
  ASSERT_NE(shell.sessionWindow(), nullptr);
  FakeApp app;
  app.refuseQuits_ = c.refusals;
  int status = -1;
  std::thread run([&] { status = shell.Run(app); });
  ASSERT_TRUE(app.WaitFor("domReady"));

  EXPECT_EQ(SendMessageW(shell.sessionWindow(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF),
            c.answer);
  auto steps = app.Steps();
  EXPECT_NE(std::find(steps.begin(), steps.end(), "beforeClose"), steps.end());
  EXPECT_EQ(std::find(steps.begin(), steps.end(), "shutdown") != steps.end(),
            c.shutDownBeforeTheAnswer);

  if (!c.shutDownBeforeTheAnswer) app.host_.load()->Quit();  // the program ran on
  run.join();
  EXPECT_EQ(status, 0);
  EXPECT_EQ(app.Steps().back(), "shutdown");
}

INSTANTIATE_TEST_SUITE_P(Cases, DesktopShellSession,
                         ::testing::Values(ShellSessionCase{"quit_goes_through", 0, TRUE, true},
                                           ShellSessionCase{"quit_refused", 1, FALSE, false}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace velmorin::shell::windows
