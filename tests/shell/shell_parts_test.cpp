// Small parts of the shell: the token, the single-instance record and the address handed
// to the browser.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "bridge/temp_dir.hpp"
#include "private_access.hpp"
#include "shell/instance.hpp"
#include "shell/instance_files.hpp"
#include "shell/page_opener.hpp"
#include "shell/private_file.hpp"
#include "shell/process_id.hpp"
#include "shell/token.hpp"

namespace velmorin::shell {
namespace {

namespace fs = std::filesystem;

// Each hex digit carries 4 bits, so 64 of them make the 256. Upper-case digits fail the match, as
// they would in the listening line, whose pattern takes [0-9a-f] only.
TEST(Token, Is256RandomBitsInHex) {
  auto a = newToken(), b = newToken();
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(std::regex_match(*a, std::regex("[0-9a-f]{64}"))) << *a;
  // Two draws that differ rule out a fixed token; random ones would be equal once in 2^256 times.
  EXPECT_NE(*a, *b);
}

TEST(InstanceFiles, RecordRoundTrips) {
  InstanceInfo info{4242, 51234, std::string(64, 'f')};
  auto back = decodeInstanceInfo(encodeInstanceInfo(info));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->pid, 4242);
  EXPECT_EQ(back->port, 51234);
  EXPECT_EQ(back->token, info.token);
  // A port of the wrong JSON type has to fail like text that is not JSON at all, instead of giving
  // a record with a made-up port.
  EXPECT_FALSE(decodeInstanceInfo(R"({"pid":1,"port":"x","token":"t"})"));
  EXPECT_FALSE(decodeInstanceInfo("not json"));
}

class InstanceLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto root = bridge::testing::makeTempDir("velmorin-instance");
    ASSERT_FALSE(root.empty());
    // Neither "data" nor "velmorin" is made here, so Acquire has to create both levels itself.
    dir_ = bridge::testing::textOf(root / "data" / "velmorin");
  }
  void TearDown() override {
    // Two steps up from root/data/velmorin lead back to the temporary folder, so nothing of it
    // stays behind.
    fs::remove_all(bridge::testing::pathOf(dir_).parent_path().parent_path());
  }
  std::string dir_;
};

TEST_F(InstanceLockTest, OneHolderPublishesPrivately) {
  auto first = InstanceLock::Acquire(dir_);
  ASSERT_TRUE(first && *first);
  // flock belongs to the open file: a second open, even in this process, is refused.
  auto second = InstanceLock::Acquire(dir_);
  // The result has two layers: the outer one is empty on an error, the inner one is null when
  // somebody else holds the lock. Being refused is therefore a success with nothing in it.
  ASSERT_TRUE(second);
  EXPECT_FALSE(*second);

  ASSERT_TRUE((*first)->Publish({currentProcessId(), 1234, "tok"}));
  // Without kept access lists the check would judge the file system and not Publish, so the test
  // notes the gap as a property and goes on.
  if (accessListsAreKept(dir_)) {
    EXPECT_TRUE(onlyTheUserMayOpen(dir_ + "/instance.json"));
  } else {
    RecordProperty("private_file_checked", "no: the file system keeps no access lists");
  }
  auto info = readInstanceInfo(dir_);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->port, 1234);

  // Destroying the holder has to do two things: remove the record with its token, and free the
  // lock, which the third Acquire shows.
  first->reset();
  EXPECT_FALSE(fs::exists(bridge::testing::pathOf(dir_ + "/instance.json")))
      << "the token outlived the instance";
  auto third = InstanceLock::Acquire(dir_);
  ASSERT_TRUE(third);
  EXPECT_TRUE(*third);
}

TEST_F(InstanceLockTest, AFolderNamedInChineseWithABlankWorks) {
  const std::string dir = dir_ + "/\xe6\x95\xb0\xe6\x8d\xae \xe7\x9b\xae\xe5\xbd\x95";
  auto lock = InstanceLock::Acquire(dir);
  // The message is read only when the outer result is empty; a null holder carries no error to ask
  // for.
  ASSERT_TRUE(lock && *lock) << (lock ? "" : lock.error().message());
  ASSERT_TRUE((*lock)->Publish({currentProcessId(), 4321, "tok"}));
  auto info = readInstanceInfo(dir);
  ASSERT_TRUE(info) << info.error().message();
  EXPECT_EQ(info->port, 4321);
  EXPECT_TRUE(fs::exists(bridge::testing::pathOf(dir) / "instance.json"));
}

TEST_F(InstanceLockTest, StaleRecordIsRemovedByTheNextHolder) {
  fs::create_directories(bridge::testing::pathOf(dir_));
  // The temporary stream closes at the end of this statement, so the record is on disk before
  // Acquire looks. No one holds the lock, as after a program that ended without cleaning up.
  std::ofstream(bridge::testing::pathOf(dir_ + "/instance.json"))
      << encodeInstanceInfo({1, 1, "old"});
  auto lock = InstanceLock::Acquire(dir_);
  ASSERT_TRUE(lock && *lock);
  EXPECT_FALSE(fs::exists(bridge::testing::pathOf(dir_ + "/instance.json")));
}

TEST(PageOpener, AddressesAndFileUrls) {
  EXPECT_EQ(pageAddress(8080, "ab"), "http://127.0.0.1:8080/?token=ab");
  // A bare # would start the URL's fragment and cut the file name short, so it becomes %23. The
  // blank becomes %20, 李 its three UTF-8 bytes, and the slashes stay.
  EXPECT_EQ(fileUrl("/home/李 x/a#b.html"), "file:///home/%E6%9D%8E%20x/a%23b.html");
}

}  // namespace
}  // namespace velmorin::shell
