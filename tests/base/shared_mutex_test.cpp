/*
 * Checks that SharedMutex can be driven by the standard lock guards, that readers hold it
 * together, and that a writer excludes readers and other writers.
 */
#include "base/shared_mutex.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <vector>

namespace velmorin::base {
namespace {

TEST(SharedMutex, ReadersShareAndAWriterIsAlone) {
  SharedMutex mu;
  {
    std::shared_lock a(mu);
    std::shared_lock b(mu, std::try_to_lock);
    EXPECT_TRUE(b.owns_lock());
    EXPECT_FALSE(mu.try_lock());
  }
  {
    std::unique_lock w(mu);
    EXPECT_FALSE(mu.try_lock_shared());
    EXPECT_FALSE(mu.try_lock());
  }
  EXPECT_TRUE(mu.try_lock());
  mu.unlock();
}

TEST(SharedMutex, WritersNeverOverlap) {
  SharedMutex mu;
  std::atomic<int> inside{0};
  std::atomic<bool> overlapped{false};
  // A plain long, guarded only by the exclusive lock: lost increments would leave it below 4000
  // (500 of each thread's 2000 rounds write).
  long total = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 2000; ++i) {
        if (i % 4 == 0) {
          std::unique_lock w(mu);
          if (inside.fetch_add(1) != 0) overlapped = true;
          ++total;
          inside.fetch_sub(1);
        } else {
          std::shared_lock r(mu);
          // Readers do not count themselves in inside, so a nonzero value means a writer is active
          // too.
          if (inside.load() != 0) overlapped = true;
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_FALSE(overlapped);
  EXPECT_EQ(total, 8 * 500);
}

}  // namespace
}  // namespace velmorin::base
