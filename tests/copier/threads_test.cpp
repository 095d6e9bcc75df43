/*
 * Runs a copy and a canceller thread in a fixed order through one mutex and condition variable:
 * the first chunk report sets started, the canceller then cancels ctx and sets cancelled, and only
 * after that does the report return to the copy.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "copier/copy_file.hpp"
#include "temp_tree.hpp"

namespace velmorin::copier {
namespace {

using namespace testing;

// The cancel comes from another thread while the copying thread waits inside a chunk
// report, as a pause button would do it.
TEST(CopyFileSafeThreads, CancelFromAnotherThread) {
  TempTree tree;
  auto ctx = RunContext::Background().Derive();
  const std::string src = tree.path("src.bin"), dst = tree.path("dst.bin");
  const std::string tmp = dst + ".velmorin-tmp";
  writeFile(src, pattern(16 * kChunkSize));
  std::mutex mu;
  std::condition_variable cv;
  bool started = false, cancelled = false;
  std::atomic<int> chunks{0};
  std::thread canceller([&] {
    std::unique_lock lock(mu);
    cv.wait(lock, [&] { return started; });
    ctx.Cancel();
    cancelled = true;
    cv.notify_all();
  });
  ByteFunc onBytes = [&](int64_t) {
    // Later reports must not wait; they still raise the count, so a copy that went on would fail
    // the check for 1.
    if (chunks++ > 0) return;
    std::unique_lock lock(mu);
    started = true;
    cv.notify_all();
    cv.wait(lock, [&] { return cancelled; });
  };
  auto st = copyFileSafe(ctx, src, dst, at(1'000), onBytes);
  // Joined before the assertions: a failing ASSERT returns at once, and destroying a joinable
  // thread terminates the process.
  canceller.join();
  ASSERT_FALSE(st.has_value());
  EXPECT_TRUE(st.error().is(Canceled()));
  EXPECT_EQ(chunks.load(), 1);
  EXPECT_FALSE(fs::exists(dst));
  EXPECT_FALSE(fs::exists(tmp));
}

}  // namespace
}  // namespace velmorin::copier
