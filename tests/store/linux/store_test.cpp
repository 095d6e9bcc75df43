// Store writes on POSIX systems: file modes, and things in the temporary file's place that
// are not files (FIFOs, links).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "model/sample_task.hpp"
#include "store/store_fixture.hpp"
#include "support/fifo.hpp"

namespace velmorin::store {
namespace {

using model::testing::folderTask;

TEST_F(StoreTest, WritesFilesWithMode0644) {
  const mode_t old = umask(022);
  const auto st = store_->Flush();
  umask(old);
  ASSERT_TRUE(st.has_value());
  EXPECT_EQ(std::filesystem::status(dir_ / "tasks.json").permissions(),
            std::filesystem::perms(0644));
}

// A data folder an older start made open to others is made private; the files in it keep
// their modes.
TEST(StorePrivacy, ADataFolderMadeEarlierIsMadePrivate) {
  testing::TempDir tmp;
  const std::filesystem::path dir = std::filesystem::path(tmp.path()) / "velmorin";
  const mode_t old = umask(022);
  std::filesystem::create_directories(dir);
  auto store = Store::Open(dir.string());
  umask(old);
  ASSERT_TRUE(store.has_value()) << store.error().message();
  ASSERT_TRUE((*store)->Flush().has_value());
  EXPECT_EQ(std::filesystem::status(dir).permissions(), std::filesystem::perms(0700));
  EXPECT_EQ(std::filesystem::status(dir / "tasks.json").permissions(),
            std::filesystem::perms(0644));
  (*store)->Close();
}

TEST_F(StoreTest, AFailedWriteIsReturnedAndMemoryKeepsTheChange) {
  ASSERT_TRUE(store_->Flush().has_value());
  const std::string before = file();
  // A folder in the temporary file's place stops the write even for root.
  std::filesystem::create_directory(dir_ / "tasks.json.tmp");
  store_->Upsert(folderTask("a"));
  const auto st = store_->Flush();
  ASSERT_FALSE(st.has_value());
  EXPECT_EQ(st.error().message(), "open " + (dir_ / "tasks.json.tmp") + ": Is a directory");
  EXPECT_EQ(file(), before);
  EXPECT_TRUE(store_->Get("a").has_value());

  std::filesystem::remove(dir_ / "tasks.json.tmp");
  ASSERT_TRUE(store_->Flush().has_value());
  EXPECT_EQ(file(), expected());
}

// Something other than a regular file in the temporary file's place: the write fails at
// once, naming it, and leaves it (and whatever a link names) as it was.
struct TmpCase {
  const char* name;
  bool link;        // a link to a file outside instead of a FIFO
  bool withReader;  // the FIFO is held open for reading meanwhile
};

void PrintTo(const TmpCase& c, std::ostream* os) { *os << c.name; }

class StoreTmpTest : public StoreTest, public ::testing::WithParamInterface<TmpCase> {};

TEST_P(StoreTmpTest, ANonRegularTemporaryFileFailsTheWriteAndStays) {
  using namespace std::chrono_literals;
  const TmpCase& c = GetParam();
  ASSERT_TRUE(store_->Flush().has_value());
  const std::string before = file();
  const std::string tmp = dir_ / "tasks.json.tmp";
  if (c.link) {
    testing::spit(dir_ / "outside", "not the store's");
    ASSERT_EQ(::symlink((dir_ / "outside").c_str(), tmp.c_str()), 0);
  } else {
    ASSERT_TRUE(testing::makeFifo(tmp));
  }
  const int reader = c.withReader ? ::open(tmp.c_str(), O_RDONLY | O_NONBLOCK) : -1;
  store_->Upsert(folderTask("a"));

  Status st = std::unexpected(Error("did not end"));
  ASSERT_TRUE(testing::finishesWithin(5s, {tmp}, [&] { st = store_->Flush(); }))
      << "the write waited on the temporary file";
  if (reader >= 0) ::close(reader);
  ASSERT_FALSE(st.has_value());
  EXPECT_EQ(st.error().message(), "open " + tmp + ": not a regular file");
  EXPECT_EQ(file(), before);
  EXPECT_TRUE(store_->Get("a").has_value());
  if (c.link) {
    EXPECT_TRUE(std::filesystem::is_symlink(tmp));
    EXPECT_EQ(slurp(dir_ / "outside"), "not the store's");
  } else {
    EXPECT_TRUE(testing::isFifo(tmp));
  }

  std::filesystem::remove(tmp);
  ASSERT_TRUE(store_->Flush().has_value());
  EXPECT_EQ(file(), expected());
}

INSTANTIATE_TEST_SUITE_P(Cases, StoreTmpTest,
                         ::testing::Values(TmpCase{"fifo", false, false},
                                           TmpCase{"fifoWithAReader", false, true},
                                           TmpCase{"linkToAFile", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velmorin::store
