// Small parts of the shell: the token, the single-instance record and the address handed
// to the browser.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "shell/instance.hpp"
#include "shell/instance_files.hpp"
#include "shell/page_opener.hpp"
#include "shell/private_file.hpp"
#include "shell/token.hpp"
#include "bridge/temp_dir.hpp"
#include "support/fifo.hpp"

namespace velmorin::shell {
namespace {

namespace fs = std::filesystem;

TEST(Token, Is256RandomBitsInHex) {
  auto a = newToken(), b = newToken();
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(std::regex_match(*a, std::regex("[0-9a-f]{64}"))) << *a;
  EXPECT_NE(*a, *b);
}

TEST(InstanceFiles, RecordRoundTrips) {
  InstanceInfo info{4242, 51234, std::string(64, 'f')};
  auto back = decodeInstanceInfo(encodeInstanceInfo(info));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->pid, 4242);
  EXPECT_EQ(back->port, 51234);
  EXPECT_EQ(back->token, info.token);
  EXPECT_FALSE(decodeInstanceInfo(R"({"pid":1,"port":"x","token":"t"})"));
  EXPECT_FALSE(decodeInstanceInfo("not json"));
}

class InstanceLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto root = bridge::testing::makeTempDir("velmorin-instance");
    ASSERT_FALSE(root.empty());
    dir_ = (root / "data/velmorin").string();
  }
  void TearDown() override { fs::remove_all(fs::path(dir_).parent_path().parent_path()); }
  std::string dir_;
};

TEST_F(InstanceLockTest, OneHolderPublishesPrivately) {
  auto first = InstanceLock::Acquire(dir_);
  ASSERT_TRUE(first && *first);
  // flock belongs to the open file: a second open, even in this process, is refused.
  auto second = InstanceLock::Acquire(dir_);
  ASSERT_TRUE(second);
  EXPECT_FALSE(*second);

  ASSERT_TRUE((*first)->Publish({getpid(), 1234, "tok"}));
  struct stat st {};
  ASSERT_EQ(stat((dir_ + "/instance.json").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  auto info = readInstanceInfo(dir_);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->port, 1234);

  first->reset();
  EXPECT_FALSE(fs::exists(dir_ + "/instance.json")) << "the token outlived the instance";
  auto third = InstanceLock::Acquire(dir_);
  ASSERT_TRUE(third);
  EXPECT_TRUE(*third);
}

TEST_F(InstanceLockTest, StaleRecordIsRemovedByTheNextHolder) {
  fs::create_directories(dir_);
  std::ofstream(dir_ + "/instance.json") << encodeInstanceInfo({1, 1, "old"});
  auto lock = InstanceLock::Acquire(dir_);
  ASSERT_TRUE(lock && *lock);
  EXPECT_FALSE(fs::exists(dir_ + "/instance.json"));
}

// FIFOs in the data folder where the single-instance files go: nothing waits on one,
// none is removed, and each is refused with its path named.
class InstanceFifoTest : public InstanceLockTest {
 protected:
  void SetUp() override {
    InstanceLockTest::SetUp();
    fs::create_directories(dir_);
  }
  std::string at(std::string_view name) const { return dir_ + "/" + std::string(name); }
  static constexpr auto kPatience = std::chrono::seconds(5);
};

TEST_F(InstanceFifoTest, AtTheLockTheStartIsRefusedAtOnce) {
  ASSERT_TRUE(velmorin::testing::makeFifo(at("instance.lock")));
  std::optional<Result<std::optional<InstanceLock>>> lock;
  ASSERT_TRUE(velmorin::testing::finishesWithin(kPatience, {at("instance.lock")},
                                                [&] { lock.emplace(InstanceLock::Acquire(dir_)); }));
  ASSERT_FALSE(lock->has_value()) << "a FIFO was taken for the lock";
  EXPECT_EQ(lock->error().message(), "open " + at("instance.lock") + ": not a regular file");
  EXPECT_TRUE(velmorin::testing::isFifo(at("instance.lock")));
}

TEST_F(InstanceFifoTest, AtTheRecordTheHolderKeepsItUntilPublishReplacesIt) {
  ASSERT_TRUE(velmorin::testing::makeFifo(at("instance.json")));
  auto lock = InstanceLock::Acquire(dir_);
  ASSERT_TRUE(lock && *lock);
  EXPECT_TRUE(velmorin::testing::isFifo(at("instance.json"))) << "a FIFO it did not make is gone";

  Status published = std::unexpected(Error("did not end"));
  ASSERT_TRUE(velmorin::testing::finishesWithin(
      kPatience, {at("instance.json")}, [&] { published = (*lock)->Publish({getpid(), 1234, "tok"}); }));
  ASSERT_TRUE(published) << published.error().message();
  auto info = readInstanceInfo(dir_);
  ASSERT_TRUE(info) << info.error().message();
  EXPECT_EQ(info->port, 1234);
}

TEST_F(InstanceFifoTest, AtTheRecordALaterStartGivesUpWithinItsPatience) {
  ASSERT_TRUE(velmorin::testing::makeFifo(at("instance.json")));
  Status handed = std::unexpected(Error("did not end"));
  const auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(velmorin::testing::finishesWithin(
      kPatience, {at("instance.json")},
      [&] { handed = handOver(dir_, std::chrono::milliseconds(300)); }))
      << "the hand-over waited on the FIFO";
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
  ASSERT_FALSE(handed.has_value());
  EXPECT_EQ(handed.error().message(),
            "hand over: read " + at("instance.json") + ": not a regular file");
  EXPECT_TRUE(velmorin::testing::isFifo(at("instance.json")));
}

TEST_F(InstanceFifoTest, AtTheTemporaryRecordPublishFailsAtOnceAndLeavesIt) {
  auto lock = InstanceLock::Acquire(dir_);
  ASSERT_TRUE(lock && *lock);
  ASSERT_TRUE(velmorin::testing::makeFifo(at("instance.json.tmp")));
  Status published = std::unexpected(Error("did not end"));
  ASSERT_TRUE(velmorin::testing::finishesWithin(
      kPatience, {at("instance.json.tmp")},
      [&] { published = (*lock)->Publish({getpid(), 1234, "tok"}); }));
  ASSERT_FALSE(published.has_value()) << "a FIFO was published";
  EXPECT_EQ(published.error().message(),
            "write " + at("instance.json.tmp") + ": not a regular file");
  EXPECT_TRUE(velmorin::testing::isFifo(at("instance.json.tmp")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(at("instance.json"))));
}

TEST_F(InstanceFifoTest, OnlyRegularFilesAreRemoved) {
  ASSERT_TRUE(velmorin::testing::makeFifo(at("pipe")));
  std::ofstream(at("file")) << "x";
  removePrivateFile(at("pipe"));
  removePrivateFile(at("file"));
  EXPECT_TRUE(velmorin::testing::isFifo(at("pipe")));
  EXPECT_FALSE(fs::exists(at("file")));
}

TEST(PageOpener, AddressesAndFileUrls) {
  EXPECT_EQ(pageAddress(8080, "ab"), "http://127.0.0.1:8080/?token=ab");
  EXPECT_EQ(fileUrl("/home/李 x/a#b.html"), "file:///home/%E6%9D%8E%20x/a%23b.html");
}

}  // namespace
}  // namespace velmorin::shell
