/*
 * Drives a Tray through a fake backend, which takes clicks and logs icons, and a ManualTicker,
 * which lets the test decide when a blink period ends. After Start the backend becomes ready; from
 * then on SetBusy and the ticks decide the icons, while clicks reach the callbacks on a thread of
 * the tray. Tests that expect a click to be ignored therefore destroy the tray before they count.
 * The later tests use the real PeriodicTicker and the NullTrayBackend.
 */
#include "tray/tray.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "support/eventually.hpp"
#include "tray/fakes.hpp"
#include "tray/null_backend.hpp"

namespace velmorin::tray {
namespace {

using testing::FakeBackend;
using testing::ManualTicker;

// Counts callback calls; waitFor's limit only stops a broken test from hanging.
class Calls {
 public:
  std::function<void()> callback() {
    return [this] {
      std::lock_guard lock(mu_);
      ++count_;
      cv_.notify_all();
    };
  }
  // True once at least n calls have come, false after 30 seconds. The count is tested before
  // sleeping, so a call made before the wait is not missed.
  bool waitFor(int n) {
    std::unique_lock lock(mu_);
    return cv_.wait_for(lock, std::chrono::seconds(30), [&] { return count_ >= n; });
  }
  int count() {
    std::lock_guard lock(mu_);
    return count_;
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  int count_ = 0;
};

using velmorin::testing::eventually;

class TrayTest : public ::testing::Test {
 protected:
  explicit TrayTest(bool holdReady = false) : backend_(holdReady) {}

  void start(std::stop_token ctx = {}) {
    tray_->Start(std::move(ctx), show_.callback(), quit_.callback());
  }
  // Returns after the ready step, so its normal icon is already in the log when a script begins.
  void startReady(std::stop_token ctx = {}) {
    start(std::move(ctx));
    backend_.waitReady();
  }
  // Runs a script: 'B' busy, 'I' idle, 't' one tick.
  void play(std::string_view script) {
    // Characters other than these three are skipped.
    for (char c : script) {
      if (c == 'B') tray_->SetBusy(true);
      if (c == 'I') tray_->SetBusy(false);
      if (c == 't') ticker_->tick();
    }
  }

  FakeBackend backend_;
  // The tray owns the ticker and this pointer only borrows it, so 't' must not be played after
  // tray_.reset(). The declaration order matters: backend_ and ticker_ are used to build tray_.
  ManualTicker* ticker_ = new ManualTicker;
  std::unique_ptr<Tray> tray_ = std::make_unique<Tray>(backend_, std::unique_ptr<Ticker>(ticker_));
  Calls show_;
  Calls quit_;
};

TEST_F(TrayTest, ReadyStepShowsIconTooltipAndMenu) {
  startReady();
  EXPECT_EQ(backend_.icons(), "N");
  EXPECT_EQ(backend_.menu(),
            (std::vector<std::string>{"tooltip:Velmorin - 文件复制助手", "item:显示主窗口|",
                                      "separator", "item:退出|"}));
}

struct BlinkCase {
  const char* name;
  const char* script;  // 'B' busy, 'I' idle, 't' one tick
  const char* icons;   // set after the ready step's normal icon
};

class TrayBlink : public TrayTest, public ::testing::WithParamInterface<BlinkCase> {};

// SetBusy changes no icon itself; the next tick does. For "BtItBt" the ticks see busy, idle, busy
// and set B, N, B. In "BtBtBt" the repeated busy does not restart the blink, so the second tick
// sets N. In "BIt" the busy spell is over before the tick and leaves no trace.
TEST_P(TrayBlink, SetsTheIconsInTurn) {
  startReady();
  play(GetParam().script);
  EXPECT_EQ(backend_.icons(), std::string("N") + GetParam().icons);
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, TrayBlink,
    ::testing::Values(BlinkCase{"idle_sets_normal_at_every_tick", "ttt", "NNN"},
                      BlinkCase{"busy_alternates_busy_first", "Btttt", "BNBN"},
                      BlinkCase{"idle_tick_restarts_with_busy", "BtItBt", "BNB"},
                      BlinkCase{"on_and_off_within_a_period_stays_normal", "BIt", "N"},
                      BlinkCase{"blinking_survives_repeated_busy", "BtBtBt", "BNB"}),
    [](const auto& info) { return std::string(info.param.name); });

class TrayBeforeReady : public TrayTest {
 protected:
  TrayBeforeReady() : TrayTest(/*holdReady=*/true) {}
};

// The two ticks before ready set nothing. The ready step still begins with the normal icon
// although busy was set long before, and the tick after it brings the busy one, hence "NB".
TEST_F(TrayBeforeReady, BusyBeforeReadyShowsAtTheFirstTickAfter) {
  start();
  play("Btt");
  EXPECT_EQ(backend_.icons(), "");
  backend_.releaseReady();
  backend_.waitReady();
  play("t");
  EXPECT_EQ(backend_.icons(), "NB");
}

TEST_F(TrayBeforeReady, EndsCleanlyWhenNeverReady) {
  start();
  play("t");
  // Must return although the ready step never ran; a tray that waited for it would hang here.
  tray_.reset();
  EXPECT_EQ(backend_.icons(), "");
  EXPECT_TRUE(backend_.menu().empty());
}

TEST_F(TrayTest, ShowCanBeClickedAnyNumberOfTimes) {
  startReady();
  for (int n = 1; n <= 3; ++n) {
    backend_.click("显示主窗口");
    // Waiting for call n before the next click keeps the clicks apart.
    ASSERT_TRUE(show_.waitFor(n));
  }
  EXPECT_EQ(quit_.count(), 0);
}

TEST_F(TrayTest, QuitWorksOnceThenNoItemReacts) {
  startReady();
  backend_.click("退出");
  // The later clicks must find quit already handled. Without this wait they could be pending
  // together with it, and the result would depend on which was taken first.
  ASSERT_TRUE(quit_.waitFor(1));
  backend_.click("退出");
  backend_.click("显示主窗口");
  tray_.reset();  // joins the menu thread: whatever it would still have done is done
  EXPECT_EQ(quit_.count(), 1);
  EXPECT_EQ(show_.count(), 0);
}

TEST_F(TrayTest, EndOfTheApplicationContextClosesTheMenu) {
  std::stop_source app;
  startReady(app.get_token());
  // The stop comes before the clicks, so both meet a menu whose context has already ended.
  app.request_stop();
  backend_.click("显示主窗口");
  backend_.click("退出");
  tray_.reset();
  EXPECT_EQ(show_.count(), 0);
  EXPECT_EQ(quit_.count(), 0);
}

// Calling an empty std::function throws, and on a thread of the tray that would end the program,
// so getting to the end is part of the check. The second N shows that ticks still count after the
// quit click.
TEST_F(TrayTest, EmptyCallbacksAreNotCalled) {
  tray_->Start({}, {}, {});
  backend_.waitReady();
  backend_.click("显示主窗口");
  backend_.click("退出");
  backend_.click("显示主窗口");
  play("t");
  tray_.reset();
  EXPECT_EQ(backend_.icons(), "NN");
}

TEST_F(TrayTest, SecondStartDoesNothing) {
  startReady();
  // Carries empty callbacks: had they replaced the first ones, the click below would not be
  // counted. The four entries are the tooltip, two items and the separator.
  tray_->Start({}, {}, {});
  backend_.click("显示主窗口");
  ASSERT_TRUE(show_.waitFor(1));
  EXPECT_EQ(backend_.menu().size(), 4u);
}

TEST(TrayPeriodic, BlinksOnItsOwnWhileBusyFromManyThreads) {
  FakeBackend backend;
  Calls show;
  {
    // Built in an inner block so that the tray is gone before the backend and the counter it uses.
    Tray tray(backend, std::make_unique<PeriodicTicker>(std::chrono::milliseconds(1)));
    tray.Start({}, show.callback(), {});
    backend.waitReady();
    std::vector<std::jthread> runs;
    for (int i = 0; i < 4; ++i) {
      runs.emplace_back([&tray] {
        for (int j = 0; j < 200; ++j) tray.SetBusy(j % 2 == 0);
        // The loop ends on j = 199, which sets idle. With this call last in each thread, the tray
        // is left busy whichever thread finishes last.
        tray.SetBusy(true);
      });
    }
    // Destroying a jthread joins it, so no SetBusy call is still running afterwards.
    runs.clear();
    EXPECT_TRUE(eventually([&] { return backend.icons().find("BN") != std::string::npos; }));
    backend.click("显示主窗口");
    EXPECT_TRUE(show.waitFor(1));
    tray.SetBusy(false);
    // While blinking, an N is followed by a B, so two N at the end show that the blink has
    // stopped.
    EXPECT_TRUE(eventually([&] { return backend.icons().ends_with("NN"); }));
  }
}

TEST(PeriodicTicker, StopEndsAWaitInProgressAndEveryLaterOne) {
  // With a period of an hour, only Stop can end the wait within the test.
  PeriodicTicker ticker(std::chrono::hours(1));
  std::atomic<bool> ended{false};
  // Starts as true, so the false checked below must come from Wait. It is read after join, which
  // makes the plain bool sufficient.
  bool result = true;
  std::thread waiter([&] {
    result = ticker.Wait();
    ended = true;
  });
  // Gives the waiter time to enter Wait. Should it be slower, Stop comes first and Wait must
  // return false just the same.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(ended);
  ticker.Stop();
  waiter.join();
  EXPECT_FALSE(result);
  EXPECT_FALSE(ticker.Wait());
  ticker.Stop();
}

TEST(NullTrayBackend, IsReadyAtOnceAndEndsOnQuit) {
  NullTrayBackend backend;
  bool ready = false;
  std::jthread loop([&] { backend.Run([&] { ready = true; }); });
  backend.Quit();
  loop.join();
  // Run calls onReady before it can see the Quit or not at all; either way it returned.
  NullTrayBackend quitFirst;
  // A Quit that comes before Run is remembered: Run returns without calling onReady.
  quitFirst.Quit();
  bool called = false;
  quitFirst.Run([&] { called = true; });
  EXPECT_FALSE(called);
}

// The null backend is ready at once, is never clicked, and its loop ends with the tray.
TEST(NullTrayBackend, CarriesATray) {
  NullTrayBackend backend;
  Calls show, quit;
  {
    // Owned by the tray, so it may be ticked only inside this block.
    auto* ticker = new ManualTicker;
    Tray tray(backend, std::unique_ptr<Ticker>(ticker));
    tray.Start({}, show.callback(), quit.callback());
    tray.SetBusy(true);
    // Each tick returns once the blink has taken it: the tray runs on this backend.
    ticker->tick();
    ticker->tick();
  }
  // The tray ended with the block above, so the counts can no longer change.
  EXPECT_EQ(show.count(), 0);
  EXPECT_EQ(quit.count(), 0);
  // The tray's end quit the backend for good: a later loop returns at once, never ready.
  std::atomic<bool> readyAgain{false}, returned{false};
  std::thread again([&] {
    backend.Run([&] { readyAgain = true; });
    returned = true;
  });
  // The loop runs on its own thread so that a backend which forgot the quit fails after five
  // seconds instead of blocking the test.
  EXPECT_TRUE(eventually([&] { return returned.load(); }, std::chrono::seconds(5)));
  if (!returned) backend.Quit();  // lets a loop that forgot the quit end after all
  again.join();
  EXPECT_FALSE(readyAgain);
}

}  // namespace
}  // namespace velmorin::tray
