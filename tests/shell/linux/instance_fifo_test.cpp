// Small parts of the shell on Linux: FIFOs where its files go.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "bridge/temp_dir.hpp"
#include "shell/instance.hpp"
#include "shell/private_file.hpp"
#include "support/fifo.hpp"

namespace velmorin::shell {
namespace {

namespace fs = std::filesystem;

// Gives each test a data folder path two levels below a fresh temporary root. The folder itself is
// not made here.
class FifoFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto root = bridge::testing::makeTempDir("velmorin-instance");
    ASSERT_FALSE(root.empty());
    dir_ = (root / "data/velmorin").string();
  }
  // Climbs from root/data/velmorin over data to the root, so the whole temporary tree goes. A
  // change to the depth in SetUp must be matched here.
  void TearDown() override { fs::remove_all(fs::path(dir_).parent_path().parent_path()); }
  std::string dir_;
};

// FIFOs in the data folder where the single-instance files go: nothing waits on one,
// none is removed, and each is refused with its path named.
class InstanceFifoTest : public FifoFolderTest {
 protected:
  void SetUp() override {
    FifoFolderTest::SetUp();
    fs::create_directories(dir_);
  }
  // Joined with a plain "/" because the tests compare whole error messages, path included.
  std::string at(std::string_view name) const { return dir_ + "/" + std::string(name); }
  // The bound on each call that might block on a FIFO; reaching it fails the test instead of
  // hanging it.
  static constexpr auto kPatience = std::chrono::seconds(5);
};

TEST_F(InstanceFifoTest, AtTheLockTheStartIsRefusedAtOnce) {
  ASSERT_TRUE(velmorin::testing::makeFifo(at("instance.lock")));
  // The outer optional is empty until Acquire returns inside the lambda. Below it, the Result
  // tells an error from an answer, and the inner optional holds the lock if there is one.
  std::optional<Result<std::optional<InstanceLock>>> lock;
  ASSERT_TRUE(velmorin::testing::finishesWithin(
      kPatience, {at("instance.lock")}, [&] { lock.emplace(InstanceLock::Acquire(dir_)); }));
  ASSERT_FALSE(lock->has_value()) << "a FIFO was taken for the lock";
  EXPECT_EQ(lock->error().message(), "open " + at("instance.lock") + ": not a regular file");
  EXPECT_TRUE(velmorin::testing::isFifo(at("instance.lock")));
}

// Taking the lock must leave the FIFO at the record's path alone; only Publish puts a regular file
// there, which reading the port back confirms.
TEST_F(InstanceFifoTest, AtTheRecordTheHolderKeepsItUntilPublishReplacesIt) {
  ASSERT_TRUE(velmorin::testing::makeFifo(at("instance.json")));
  auto lock = InstanceLock::Acquire(dir_);
  // Two checks: Acquire gave no error, and the optional inside really holds a lock.
  ASSERT_TRUE(lock && *lock);
  EXPECT_TRUE(velmorin::testing::isFifo(at("instance.json"))) << "a FIFO it did not make is gone";

  // Starts as an error, so a Publish that never assigned its result cannot pass for a success.
  Status published = std::unexpected(Error("did not end"));
  ASSERT_TRUE(velmorin::testing::finishesWithin(kPatience, {at("instance.json")}, [&] {
    published = (*lock)->Publish({getpid(), 1234, "tok"});
  }));
  ASSERT_TRUE(published) << published.error().message();
  auto info = readInstanceInfo(dir_);
  ASSERT_TRUE(info) << info.error().message();
  EXPECT_EQ(info->port, 1234);
}

// No lock is taken here; handOver meets the FIFO as the record it has to read. It gets 300 ms, and
// the test allows 2 s in all, tighter than the 5 s of kPatience, so a slow refusal fails too.
TEST_F(InstanceFifoTest, AtTheRecordALaterStartGivesUpWithinItsPatience) {
  ASSERT_TRUE(velmorin::testing::makeFifo(at("instance.json")));
  Status handed = std::unexpected(Error("did not end"));
  const auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(velmorin::testing::finishesWithin(kPatience, {at("instance.json")}, [&] {
    handed = handOver(dir_, std::chrono::milliseconds(300));
  })) << "the hand-over waited on the FIFO";
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
  ASSERT_FALSE(handed.has_value());
  EXPECT_EQ(handed.error().message(),
            "hand over: read " + at("instance.json") + ": not a regular file");
  EXPECT_TRUE(velmorin::testing::isFifo(at("instance.json")));
}

// Here the FIFO sits at the temporary name Publish writes to first. The failure must leave nothing
// under the final name either; symlink_status is used for that check since it would also see a
// dangling link.
TEST_F(InstanceFifoTest, AtTheTemporaryRecordPublishFailsAtOnceAndLeavesIt) {
  auto lock = InstanceLock::Acquire(dir_);
  ASSERT_TRUE(lock && *lock);
  ASSERT_TRUE(velmorin::testing::makeFifo(at("instance.json.tmp")));
  Status published = std::unexpected(Error("did not end"));
  ASSERT_TRUE(velmorin::testing::finishesWithin(kPatience, {at("instance.json.tmp")}, [&] {
    published = (*lock)->Publish({getpid(), 1234, "tok"});
  }));
  ASSERT_FALSE(published.has_value()) << "a FIFO was published";
  EXPECT_EQ(published.error().message(),
            "write " + at("instance.json.tmp") + ": not a regular file");
  EXPECT_TRUE(velmorin::testing::isFifo(at("instance.json.tmp")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(at("instance.json"))));
}

// The regular file is the counter-check: its removal shows that the FIFO survived by its type and
// not because removePrivateFile does nothing.
TEST_F(InstanceFifoTest, OnlyRegularFilesAreRemoved) {
  ASSERT_TRUE(velmorin::testing::makeFifo(at("pipe")));
  std::ofstream(at("file")) << "x";
  removePrivateFile(at("pipe"));
  removePrivateFile(at("file"));
  EXPECT_TRUE(velmorin::testing::isFifo(at("pipe")));
  EXPECT_FALSE(fs::exists(at("file")));
}

}  // namespace
}  // namespace velmorin::shell
