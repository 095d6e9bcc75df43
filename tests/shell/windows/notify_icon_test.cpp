#include "shell/windows/notify_icon.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "support/eventually.hpp"
#include "tray/fakes.hpp"
#include "tray/tray.hpp"

namespace velmorin::shell::windows {
namespace {

using velmorin::testing::eventually;

// The icon as the tray shows it through the system: added with the normal image, a new
// image at each tick while busy, removed when the tray ends.
// Needs a notification area: Wine's null display driver has none (its X11 driver under Xvfb
// has one).
TEST(NotifyIcon, TheTrayAddsChangesAndRemovesTheIcon) {
  bool area = false;  // Wine's explorer may still be starting
  for (int i = 0; i < 50 && !area; ++i) {
    area = FindWindowW(L"Shell_TrayWnd", nullptr) != nullptr;
    if (!area) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (!area) GTEST_SKIP() << "no notification area";
  NotifyIconBackend backend;
  ASSERT_NE(backend.window(), nullptr);
  auto* ticker = new tray::testing::ManualTicker;
  {
    tray::Tray tray(backend, std::unique_ptr<tray::Ticker>(ticker));
    tray.Start({}, {}, {});
    ASSERT_TRUE(eventually([&] { return backend.iconShown(); }));
    EXPECT_TRUE(eventually([&] { return backend.iconChanges() == 1; }));
    tray.SetBusy(true);
    ticker->tick();  // busy image
    EXPECT_TRUE(eventually([&] { return backend.iconChanges() == 2; }));
    ticker->tick();  // normal image
    EXPECT_TRUE(eventually([&] { return backend.iconChanges() == 3; }));
    tray.SetBusy(false);
    ticker->tick();  // normal again: nothing new for the system
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(backend.iconChanges(), 3);
    // Explorer started again: the icon is added anew.
    SendMessageW(backend.window(), RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
    EXPECT_TRUE(eventually([&] { return backend.iconChanges() == 4; }));
    EXPECT_TRUE(backend.iconShown());
  }
  EXPECT_TRUE(eventually([&] { return !backend.iconShown(); }));
}

TEST(NotifyIcon, ClicksRunOnTheWindowsThreadUntilQuit) {
  NotifyIconBackend backend;
  ASSERT_NE(backend.window(), nullptr);
  std::atomic<DWORD> firstThread{0};
  std::atomic<int> first{0}, second{0};
  backend.AddItem("显示主窗口", "", [&] {
    firstThread = GetCurrentThreadId();
    ++first;
  });
  backend.AddSeparator();
  backend.AddItem("退出", "", [&] { ++second; });
  std::promise<void> ready;
  std::thread run([&] { backend.Run([&] { ready.set_value(); }); });
  ready.get_future().wait();  // clicks reach the items from here on

  // The separator takes a place in the numbering and answers nothing.
  for (UINT id : {NotifyIconBackend::kFirstCommand, NotifyIconBackend::kFirstCommand + 1,
                  NotifyIconBackend::kFirstCommand + 2, NotifyIconBackend::kFirstCommand + 2}) {
    SendMessageW(backend.window(), WM_COMMAND, id, 0);
  }
  EXPECT_TRUE(eventually([&] { return first == 1 && second == 2; }));
  EXPECT_EQ(firstThread, backend.windowThread());
  EXPECT_NE(firstThread, GetCurrentThreadId());

  backend.Quit();
  run.join();
  SendMessageW(backend.window(), WM_COMMAND, NotifyIconBackend::kFirstCommand, 0);
  EXPECT_EQ(first, 1);
}

TEST(NotifyIcon, QuitBeforeRunMakesRunReturnWithoutReady) {
  NotifyIconBackend backend;
  backend.Quit();
  bool ready = false;
  backend.Run([&] { ready = true; });
  EXPECT_FALSE(ready);
  EXPECT_FALSE(backend.iconShown());
}

struct SessionCase {
  const char* name;
  bool quitGoesThrough;
  LRESULT answer;
  int callsAfterEndSession;  // WM_ENDSESSION after the question: quits once, asks again if refused
};

class NotifyIconSession : public ::testing::TestWithParam<SessionCase> {};

TEST_P(NotifyIconSession, TheSessionsEndRunsTheQuitBeforeTheAnswer) {
  const auto& c = GetParam();
  std::atomic<int> calls{0};
  std::atomic<DWORD> thread{0};
  NotifyIconBackend backend([&] {
    thread = GetCurrentThreadId();
    ++calls;
    return c.quitGoesThrough;
  });
  ASSERT_NE(backend.window(), nullptr);
  EXPECT_EQ(SendMessageW(backend.window(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), c.answer);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(thread, backend.windowThread());
  SendMessageW(backend.window(), WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
  EXPECT_EQ(calls, c.callsAfterEndSession);
}

INSTANTIATE_TEST_SUITE_P(Cases, NotifyIconSession,
                         ::testing::Values(SessionCase{"quit_goes_through", true, TRUE, 1},
                                           SessionCase{"quit_refused", false, FALSE, 2}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace velmorin::shell::windows
