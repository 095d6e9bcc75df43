// Store operations and writes, without waiting for the flush loop.
#include "store/store.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "model/sample_task.hpp"
#include "model/task_json.hpp"
#include "store/temp_dir.hpp"
#include "support/fifo.hpp"

namespace velmorin::store {
namespace {

using namespace std::string_literals;

using model::Task;
using model::testing::filesTask;
using model::testing::folderTask;
using testing::exists;
using testing::slurp;
using testing::TempDir;

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto s = Store::Open(dir_.path());
    ASSERT_TRUE(s.has_value()) << s.error().message();
    store_ = std::move(*s);
  }
  std::string file() const { return slurp(dir_ / "tasks.json"); }
  std::string expected(int64_t version = 1) const {
    std::string out;
    model::appendTaskFile(out, model::TaskFile{version, store_->List()});
    return out;
  }

  TempDir dir_;
  std::unique_ptr<Store> store_;
};

TEST_F(StoreTest, CloseWithoutChangesWritesNullTasks) {
  store_->Close();
  EXPECT_EQ(file(), "{\n  \"version\": 1,\n  \"tasks\": null\n}");
  store_->Close();  // a second call does nothing
}

TEST_F(StoreTest, InsertThenDeleteWritesAnEmptyList) {
  store_->Upsert(folderTask("a"));
  EXPECT_TRUE(store_->Delete("a"));
  ASSERT_TRUE(store_->Flush().has_value());
  EXPECT_EQ(file(), "{\n  \"version\": 1,\n  \"tasks\": []\n}");
  EXPECT_TRUE(store_->List().empty());
}

TEST_F(StoreTest, UpsertReplacesInPlaceAndAppendsNewOnes) {
  for (const char* id : {"a", "b", "c"}) store_->Upsert(folderTask(id));
  Task b = folderTask("b");
  b.Name = "replaced";
  store_->Upsert(b);
  store_->Upsert(folderTask("d"));
  const auto tasks = store_->List();
  ASSERT_EQ(tasks.size(), 4u);
  EXPECT_EQ(tasks[0].ID + tasks[1].ID + tasks[2].ID + tasks[3].ID, "abcd");
  EXPECT_EQ(tasks[1].Name, "replaced");
  EXPECT_GT(tasks[1].UpdatedAt, b.UpdatedAt);  // stamped with the current time
}

TEST_F(StoreTest, UpdateStampsOnlyWhenTheChangeIsAccepted) {
  store_->Upsert(folderTask("a"));
  const auto before = store_->Get("a")->UpdatedAt;
  EXPECT_FALSE(store_->Update("a", [](Task& t) {
    t.Name = "kept in memory";
    return false;
  }));
  EXPECT_EQ(store_->Get("a")->UpdatedAt, before);
  EXPECT_EQ(store_->Get("a")->Name, "kept in memory");
  EXPECT_TRUE(store_->Update("a", [](Task& t) {
    t.Status = "running";
    return true;
  }));
  EXPECT_GE(store_->Get("a")->UpdatedAt, before);
  EXPECT_EQ(store_->Get("a")->Status, "running");
}

TEST_F(StoreTest, UnknownIdentifiersChangeNothing) {
  store_->Upsert(folderTask("a"));
  bool called = false;
  EXPECT_FALSE(store_->Update("A", [&](Task&) { return called = true; }));
  EXPECT_FALSE(called);
  EXPECT_FALSE(store_->Delete("b"));
  EXPECT_FALSE(store_->Get("").has_value());
  EXPECT_EQ(store_->List().size(), 1u);
}

TEST_F(StoreTest, HandsOutCopies) {
  Task t = filesTask("a");
  t.DoneKeys = model::KeyList{"k"};
  store_->Upsert(t);
  auto got = store_->Get("a");
  got->Name = "x";
  got->DoneKeys->push_back("more");
  (*got->FailedKeys)["new"] = "e";
  (*got->Items)[0].Done = false;
  auto listed = store_->List();
  listed[0].SkippedKeys.reset();
  const auto stored = store_->Get("a");
  EXPECT_EQ(stored->Name, "n");
  EXPECT_EQ(stored->DoneKeys->size(), 1u);
  EXPECT_EQ(stored->FailedKeys->size(), 2u);
  EXPECT_TRUE((*stored->Items)[0].Done);
  EXPECT_TRUE(stored->SkippedKeys.has_value());
}

TEST_F(StoreTest, ForEachReadsTheStoredTasksInOrder) {
  std::string seen;
  store_->ForEach([&](const Task& t) { seen += t.ID; });
  EXPECT_EQ(seen, "");
  Task a = folderTask("a");
  a.DoneKeys = model::KeyList{"k1", "k2"};
  store_->Upsert(a);
  store_->Upsert(folderTask("b"));
  std::vector<size_t> done;
  store_->ForEach([&](const Task& t) {
    seen += t.ID;
    done.push_back(t.DoneKeys ? t.DoneKeys->size() : 0);
  });
  EXPECT_EQ(seen, "ab");
  EXPECT_EQ(done, (std::vector<size_t>{2, 0}));
}

TEST_F(StoreTest, FlushWritesEvenWithoutChanges) {
  ASSERT_TRUE(store_->Flush().has_value());
  std::filesystem::remove(dir_ / "tasks.json");
  ASSERT_TRUE(store_->Flush().has_value());
  EXPECT_EQ(file(), "{\n  \"version\": 1,\n  \"tasks\": null\n}");
  EXPECT_FALSE(exists(dir_ / "tasks.json.tmp"));
}

TEST_F(StoreTest, WritesFilesWithMode0644) {
  const mode_t old = umask(022);
  const auto st = store_->Flush();
  umask(old);
  ASSERT_TRUE(st.has_value());
  EXPECT_EQ(std::filesystem::status(dir_ / "tasks.json").permissions(),
            std::filesystem::perms(0644));
}

TEST_F(StoreTest, AFailedRenameIsReportedWithItsPrefixAndKeepsTheTemporaryFile) {
  store_->Upsert(folderTask("a"));
  std::filesystem::create_directories(dir_ / "tasks.json/occupied");
  const auto st = store_->Flush();
  ASSERT_FALSE(st.has_value());
  EXPECT_TRUE(st.error().message().starts_with("store: rename tmp: rename " +
                                               (dir_ / "tasks.json.tmp") + " "))
      << st.error().message();
  EXPECT_EQ(slurp(dir_ / "tasks.json.tmp"), expected());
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

TEST_F(StoreTest, ATaskFileItWroteReadsBackByteForByte) {
  Task odd = filesTask("b");
  odd.Name = "ctl\x01 quote\" back\\ \u00e9\U0001F600 中文 nul\0"s;
  odd.DoneKeys = model::KeyList{"x", "d/\"y\"", "\t"};
  odd.SkippedKeys = model::KeyList{};
  odd.FailedKeys = model::FailureMap{};
  store_->Upsert(folderTask("a"));
  store_->Upsert(odd);
  store_->Upsert(filesTask("c"));
  ASSERT_TRUE(store_->Flush().has_value());
  const std::string written = file();
  EXPECT_EQ(written, expected());
  const auto tasks = store_->List();
  store_.reset();  // closes: writes the same once more

  auto again = Store::Open(dir_.path());
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ((*again)->List(), tasks);
  ASSERT_TRUE((*again)->Flush().has_value());
  EXPECT_EQ(file(), written);
}

TEST_F(StoreTest, AFileOfAnotherVersionKeepsItsVersion) {
  store_.reset();
  testing::spit(dir_ / "tasks.json", R"({"version":7,"tasks":[{"id":"a"}]})");
  auto s = Store::Open(dir_.path());
  ASSERT_TRUE(s.has_value());
  store_ = std::move(*s);
  store_->Upsert(folderTask("b"));
  ASSERT_TRUE(store_->Flush().has_value());
  EXPECT_EQ(file(), expected(7));
}

}  // namespace
}  // namespace velmorin::store
