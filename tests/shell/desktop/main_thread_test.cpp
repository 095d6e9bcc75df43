// Work carried to the main thread: order, answers, and what happens once its loop is gone.
// GLib's default main context serves as the loop; no display is needed.
#include <gtest/gtest.h>

#include <glib.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "display.hpp"
#include "shell/desktop/main_thread.hpp"

namespace velmorin::shell::desktop {
namespace {

using testing::pumpUntil;

TEST(MainThread, RunsPostsInTheOrderGivenOnTheMainThread) {
  MainThread main;
  std::vector<int> seen;
  std::atomic<bool> wrongThread{false};
  auto id = std::this_thread::get_id();
  std::thread poster([&] {
    for (int i = 0; i < 200; ++i) {
      main.post([&, i] {
        if (std::this_thread::get_id() != id) wrongThread = true;
        seen.push_back(i);
      });
    }
  });
  poster.join();
  ASSERT_TRUE(pumpUntil([&] { return seen.size() == 200; }));
  for (int i = 0; i < 200; ++i) ASSERT_EQ(seen[i], i);
  EXPECT_FALSE(wrongThread);
}

TEST(MainThread, APostFromTheMainThreadIsQueuedNotRunInline) {
  MainThread main;
  bool ran = false;
  main.post([&] { ran = true; });
  EXPECT_FALSE(ran);
  ASSERT_TRUE(pumpUntil([&] { return ran; }));
}

TEST(MainThread, CallReturnsTheValueComputedOnTheMainThread) {
  MainThread main;
  auto id = std::this_thread::get_id();
  auto answer = std::async(std::launch::async, [&] {
    return main.call([&] { return std::this_thread::get_id() == id ? 42 : -1; });
  });
  ASSERT_TRUE(pumpUntil(
      [&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
  EXPECT_EQ(answer.get(), std::optional<int>(42));
}

TEST(MainThread, AwaitTakesAnAnswerGivenLaterFromAnotherThread) {
  MainThread main;
  std::thread answerer;
  auto answer = std::async(std::launch::async, [&] {
    return main.await<std::string>([&](std::function<void(std::string)> done) {
      // Like a dialog: the answer comes after the work on the main thread has returned.
      answerer = std::thread([done] { done("chosen"); });
    });
  });
  ASSERT_TRUE(pumpUntil(
      [&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
  answerer.join();
  EXPECT_EQ(answer.get(), std::optional<std::string>("chosen"));
}

TEST(MainThread, OnTheMainThreadAwaitKeepsTheLoopGoing) {
  MainThread main;
  // The answer needs the loop, which the waiting caller itself must keep turning.
  auto value =
      main.await<int>([&](std::function<void(int)> done) { main.post([done] { done(7); }); });
  EXPECT_EQ(value, std::optional<int>(7));
}

TEST(MainThread, CloseReleasesWaitersAndRefusesLaterWork) {
  MainThread main;
  std::atomic<bool> ran{false};
  main.post([&] { ran = true; });
  auto pending = std::async(std::launch::async, [&] {
    return main.call([&] {
      ran = true;
      return 1;
    });
  });
  // Not pumped: nothing queued runs, and close must still let the caller go.
  main.close();
  EXPECT_EQ(pending.get(), std::nullopt);
  EXPECT_FALSE(main.post([] {}));
  EXPECT_EQ(main.call([] { return 2; }), std::nullopt);
  for (int i = 0; i < 10; ++i) g_main_context_iteration(nullptr, FALSE);
  EXPECT_FALSE(ran);
}

TEST(MainThread, AnAnswerNeverGivenIsReleasedByClose) {
  MainThread main;
  std::atomic<bool> started{false};
  auto pending = std::async(std::launch::async, [&] {
    // A dialog nobody answers.
    return main.await<int>([&](std::function<void(int)>) { started = true; });
  });
  ASSERT_TRUE(pumpUntil([&] { return started.load(); }));
  main.close();
  EXPECT_EQ(pending.get(), std::nullopt);
}

}  // namespace
}  // namespace velmorin::shell::desktop
