// The flush loop: it writes changes on its own, retries after a failure, and runs
// alongside every other caller. These tests also run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "model/sample_task.hpp"
#include "store/flush_pacing.hpp"
#include "store/store.hpp"
#include "support/eventually.hpp"
#include "support/temp_folder.hpp"

namespace velmorin::store {
namespace {

using model::Task;
using model::testing::folderTask;
using testing::slurp;
using testing::TempDir;

// Waits for the task file to hold `text`; generous, as sanitizer builds on a busy machine
// can be slow. Not a measure of speed: a fast loop passes at once.
bool eventuallyContains(const std::string& path, const std::string& text) {
  return testing::eventually([&] { return slurp(path).find(text) != std::string::npos; });
}

TEST(StoreLoop, WritesChangesWithoutAFlush) {
  TempDir dir;
  auto s = Store::Open(dir.path());
  ASSERT_TRUE(s.has_value());
  (*s)->Upsert(folderTask("written-by-the-loop"));
  EXPECT_TRUE(eventuallyContains(dir / "tasks.json", "written-by-the-loop"));
  (*s)->Update("written-by-the-loop", [](Task& t) {
    t.Name = "renamed";
    return true;
  });
  EXPECT_TRUE(eventuallyContains(dir / "tasks.json", "renamed"));
}

TEST(StoreLoop, ARejectedChangeIsNotWrittenOnItsOwn) {
  TempDir dir;
  auto s = Store::Open(dir.path());
  ASSERT_TRUE(s.has_value());
  (*s)->Upsert(folderTask("a"));
  ASSERT_TRUE((*s)->Flush().has_value());
  (*s)->Update("a", [](Task& t) {
    t.Name = "not accepted";
    return false;
  });
  // Two ticks and then some: a loop that wrote on its own would have done so by now.
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  EXPECT_EQ(slurp(dir / "tasks.json").find("not accepted"), std::string::npos);
  (*s)->Upsert(folderTask("b"));
  EXPECT_TRUE(eventuallyContains(dir / "tasks.json", "not accepted"));
}

TEST(StoreLoop, RetriesUntilTheFolderIsWritableAgain) {
  TempDir dir;
  auto s = Store::Open(dir.path());
  ASSERT_TRUE(s.has_value());
  std::filesystem::create_directory(dir / "tasks.json.tmp");  // stops writes, even as root
  (*s)->Upsert(folderTask("kept"));
  EXPECT_FALSE((*s)->Flush().has_value());
  std::this_thread::sleep_for(std::chrono::milliseconds(400));  // a failed tick or two
  EXPECT_TRUE((*s)->Get("kept").has_value());
  std::filesystem::remove(dir / "tasks.json.tmp");
  EXPECT_TRUE(eventuallyContains(dir / "tasks.json", "kept"));
}

TEST(StoreLoop, EveryChangeFromManyThreadsReachesTheFile) {
  TempDir dir;
  constexpr int kWriters = 4;
  constexpr int kKeys = 300;
  {
    auto s = Store::Open(dir.path());
    ASSERT_TRUE(s.has_value());
    Store& store = **s;
    for (int w = 0; w < kWriters; ++w) store.Upsert(folderTask("t" + std::to_string(w)));

    std::vector<std::jthread> threads;
    for (int w = 0; w < kWriters; ++w) {
      threads.emplace_back([&store, w] {
        const std::string id = "t" + std::to_string(w);
        for (int i = 0; i < kKeys; ++i) {
          store.Update(id, [&](Task& t) {
            if (!t.DoneKeys) t.DoneKeys.emplace();
            t.DoneKeys->push_back(std::to_string(i));
            t.Stats.FilesDone = i + 1;
            return true;
          });
          if (i % 50 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
      });
    }
    threads.emplace_back([&store] {
      for (int i = 0; i < 200; ++i) {
        for (const auto& t : store.List()) EXPECT_TRUE(t.DoneKeys || t.Stats.FilesDone == 0);
        (void)store.Get("t0");
        if (i % 40 == 0) {
          EXPECT_TRUE(store.Flush().has_value());
        }
      }
    });
    threads.clear();  // joins
    store.Close();
  }
  auto s = Store::Open(dir.path());
  ASSERT_TRUE(s.has_value());
  for (int w = 0; w < kWriters; ++w) {
    auto t = (*s)->Get("t" + std::to_string(w));
    ASSERT_TRUE(t && t->DoneKeys);
    ASSERT_EQ(t->DoneKeys->size(), size_t{kKeys});
    for (int i = 0; i < kKeys; ++i) EXPECT_EQ((*t->DoneKeys)[i], std::to_string(i));
  }
}

struct GapCase {
  const char* name;
  std::chrono::microseconds took;
  std::chrono::microseconds gap;
};

class FlushGap : public ::testing::TestWithParam<GapCase> {};

TEST_P(FlushGap, IsTenTimesTheLastWriteAndNeverUnderThePeriod) {
  EXPECT_EQ(flushGap(GetParam().took), GetParam().gap);
}

using std::chrono::microseconds;
INSTANTIATE_TEST_SUITE_P(
    Cases, FlushGap,
    ::testing::Values(GapCase{"instant", microseconds(0), microseconds(300'000)},
                      GapCase{"quick", microseconds(2'000), microseconds(300'000)},
                      GapCase{"atThePeriod", microseconds(30'000), microseconds(300'000)},
                      GapCase{"justOver", microseconds(31'000), microseconds(310'000)},
                      GapCase{"slow", microseconds(700'000), microseconds(7'000'000)}),
    [](const auto& info) { return std::string(info.param.name); });

// A store whose every write takes at least kSlowWrite, through the write seam, and which
// notes when each write began.
class SlowStore {
 public:
  static constexpr auto kSlowWrite = std::chrono::milliseconds(100);

  SlowStore() {
    StoreOptions options;
    options.beforeWrite = [this] {
      {
        std::lock_guard lock(mu_);
        starts_.push_back(std::chrono::steady_clock::now());
      }
      std::this_thread::sleep_for(kSlowWrite);
    };
    auto s = Store::Open(dir_.path(), std::move(options));
    EXPECT_TRUE(s.has_value());
    if (s) store_ = std::move(*s);
  }
  ~SlowStore() {
    if (store_) store_->Close();
  }

  Store& store() { return *store_; }
  const TempDir& dir() const { return dir_; }
  std::vector<std::chrono::steady_clock::time_point> starts() {
    std::lock_guard lock(mu_);
    return starts_;
  }
  size_t writes() { return starts().size(); }

 private:
  TempDir dir_;
  std::mutex mu_;
  std::vector<std::chrono::steady_clock::time_point> starts_;
  std::unique_ptr<Store> store_;
};

// Keeps the store dirty, as a run's progress does, until `writes` writes have begun.
void changeUntil(SlowStore& s, size_t writes) {
  s.store().Upsert(folderTask("busy"));
  const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int n = 0;
  while (s.writes() < writes && std::chrono::steady_clock::now() < guard) {
    s.store().Update("busy", [&](Task& t) {
      t.Stats.FilesDone = ++n;
      return true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// Each write takes at least 100 ms, so the loop leaves at least ten times that after it:
// a lower bound only, which a slow machine widens and never breaks.
TEST(StoreLoop, SpacesItsWritesByTenTimesTheLastWrite) {
  SlowStore s;
  changeUntil(s, 3);
  const auto starts = s.starts();
  ASSERT_GE(starts.size(), 3u) << "the loop stopped writing";
  const auto leastApart = SlowStore::kSlowWrite + flushGap(SlowStore::kSlowWrite);
  for (size_t i = 1; i < starts.size(); ++i) {
    EXPECT_GE(starts[i] - starts[i - 1], leastApart) << "between writes " << i - 1 << " and " << i;
  }
}

TEST(StoreLoop, FlushWritesAtOnceWhileTheLoopWaits) {
  SlowStore s;
  changeUntil(s, 1);  // the loop has written: its next write is a second or more away
  s.store().Upsert(folderTask("asked-for"));
  ASSERT_TRUE(s.store().Flush().has_value());
  EXPECT_NE(slurp(s.dir() / "tasks.json").find("asked-for"), std::string::npos);
}

TEST(StoreLoop, CloseEndsTheLoopAfterOneLastWrite) {
  TempDir dir;
  auto s = Store::Open(dir.path());
  ASSERT_TRUE(s.has_value());
  (*s)->Upsert(folderTask("a"));
  (*s)->Close();
  EXPECT_NE(slurp(dir / "tasks.json").find("\"a\""), std::string::npos);
  (*s)->Upsert(folderTask("after-close"));
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  EXPECT_EQ(slurp(dir / "tasks.json").find("after-close"), std::string::npos);
  EXPECT_TRUE((*s)->Flush().has_value());
  EXPECT_NE(slurp(dir / "tasks.json").find("after-close"), std::string::npos);
}

}  // namespace
}  // namespace velmorin::store
