// Store operations and writes, without waiting for the flush loop.
#include "store/store.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "model/sample_task.hpp"
#include "model/task_json.hpp"
#include "store/store_fixture.hpp"

namespace velmorin::store {
namespace {

using namespace std::string_literals;

using model::Task;
using model::testing::filesTask;
using model::testing::folderTask;

// Runs a store through insertions, updates, deletions, lookups and flushes, and compares the task
// file with literal text or with a fresh encoding of the tasks in memory. The fixture opens the
// store over an empty folder before each test, so it starts at version 1 without tasks. The file
// can be read as soon as Flush or Close has returned, so no test waits for the loop. A store's end
// writes the file too, so a test that opens a second store on the folder ends the first one
// beforehand.
TEST_F(StoreTest, CloseWithoutChangesWritesNullTasks) {
  store_->Close();
  EXPECT_EQ(file(), "{\n  \"version\": 1,\n  \"tasks\": null\n}");
  store_->Close();  // a second call does nothing
}

TEST_F(StoreTest, InsertThenDeleteWritesAnEmptyList) {
  store_->Upsert(folderTask("a"));
  EXPECT_TRUE(store_->Delete("a"));
  ASSERT_TRUE(store_->Flush().has_value());
  // Once a task has been inserted the list exists, so emptying it gives "[]" and not the null of a
  // store that never held one.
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
  // The replaced "b" keeps the second place, and only the unknown "d" goes to the end.
  EXPECT_EQ(tasks[0].ID + tasks[1].ID + tasks[2].ID + tasks[3].ID, "abcd");
  EXPECT_EQ(tasks[1].Name, "replaced");
  EXPECT_GT(tasks[1].UpdatedAt, b.UpdatedAt);  // stamped with the current time
}

// Lookups go through an index of identifiers; every way the positions move keeps it true.
TEST_F(StoreTest, LookupsFollowInsertionsDeletionsAndChangedIdentifiers) {
  // Deleting "b" moves "c" from position 2 to 1 and "d" from 3 to 2, so an index left as it was
  // would return the wrong task or run past the end.
  for (const char* id : {"a", "b", "c", "d"}) store_->Upsert(folderTask(id));
  EXPECT_TRUE(store_->Delete("b"));
  EXPECT_EQ(store_->Get("c")->ID, "c");
  EXPECT_EQ(store_->Get("d")->ID, "d");
  EXPECT_FALSE(store_->Get("b").has_value());
  // A change function may rewrite the identifier itself. The index then has to drop "a" and learn
  // "e", while the task stays in first place.
  EXPECT_TRUE(store_->Update("a", [](Task& t) {
    t.ID = "e";
    return true;
  }));
  EXPECT_FALSE(store_->Get("a").has_value());
  EXPECT_EQ(store_->Get("e")->Name, folderTask("a").Name);
  store_->Upsert(folderTask("b"));  // a new one again, at the end
  const auto tasks = store_->List();
  ASSERT_EQ(tasks.size(), 4u);
  EXPECT_EQ(tasks[0].ID + tasks[1].ID + tasks[2].ID + tasks[3].ID, "ecdb");
  EXPECT_TRUE(store_->Update("b", [](Task& t) {
    t.Name = "last";
    return true;
  }));
  EXPECT_EQ(store_->List()[3].Name, "last");
}

// Answering false is not a rollback: the new name stays in memory and only the time stamp is left
// alone.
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
    t.Status = model::TaskStatus::Running;
    return true;
  }));
  // Not strictly greater, because two stamps taken close together can show the same clock reading.
  EXPECT_GE(store_->Get("a")->UpdatedAt, before);
  EXPECT_EQ(store_->Get("a")->Status, model::TaskStatus::Running);
}

TEST_F(StoreTest, UnknownIdentifiersChangeNothing) {
  store_->Upsert(folderTask("a"));
  bool called = false;
  // Identifiers are matched by case, so "A" does not find "a". The assignment also yields true, so
  // a wrongly made call would show in `called` and could show in the answer.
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
  // List is a second way out of the store, so its copies are changed separately from those of Get.
  auto listed = store_->List();
  listed[0].SkippedKeys.reset();
  // A third fetch has to show the values first stored, in the plain member as well as in the
  // nested lists and the map.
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
  // With no tasks the function is not called, so `seen` starts the second pass empty.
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
  // The file is removed behind the store's back, so only a real second write, with no change in
  // between, can bring it back.
  std::filesystem::remove(dir_ / "tasks.json");
  ASSERT_TRUE(store_->Flush().has_value());
  EXPECT_EQ(file(), "{\n  \"version\": 1,\n  \"tasks\": null\n}");
  EXPECT_FALSE(exists(dir_ / "tasks.json.tmp"));
}

TEST_F(StoreTest, AFailedRenameIsReportedWithItsPrefixAndKeepsTheTemporaryFile) {
  store_->Upsert(folderTask("a"));
  // A directory in the task file's place lets the temporary file be written in full but makes the
  // rename onto that name fail.
  std::filesystem::create_directories(dir_ / "tasks.json/occupied");
  const auto st = store_->Flush();
  ASSERT_FALSE(st.has_value());
  EXPECT_TRUE(st.error().message().starts_with("store: rename tmp: rename " +
                                               (dir_ / "tasks.json.tmp") + " "))
      << st.error().message();
  EXPECT_EQ(slurp(dir_ / "tasks.json.tmp"), expected());
}

TEST_F(StoreTest, ATaskFileItWroteReadsBackByteForByte) {
  Task odd = filesTask("b");
  // The s suffix builds the string from the literal's full length, so the NUL at the end belongs
  // to the name. A plain literal would stop before it.
  odd.Name = "ctl\x01 quote\" back\\ \u00e9\U0001F600 中文 nul\0"s;
  odd.DoneKeys = model::KeyList{"x", "d/\"y\"", "\t"};
  // Present but empty, which an optional keeps apart from having no value.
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

  // The tasks were copied out above because the first store is gone by now. It had to end before
  // this Open, or two stores would write to one folder.
  auto again = Store::Open(dir_.path());
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ((*again)->List(), tasks);
  ASSERT_TRUE((*again)->Flush().has_value());
  // Equal bytes also mean that loading and flushing stamp nothing, since a new UpdatedAt would
  // change the text.
  EXPECT_EQ(file(), written);
}

TEST_F(StoreTest, AFileOfAnotherVersionKeepsItsVersion) {
  // The fixture's store has to end first, since its closing write would replace the file put in
  // place below.
  store_.reset();
  testing::spit(dir_ / "tasks.json", R"({"version":7,"tasks":[{"id":"a"}]})");
  auto s = Store::Open(dir_.path());
  ASSERT_TRUE(s.has_value());
  // From here the fixture's helpers look at the reopened store, so expected(7) encodes the loaded
  // "a" together with the new "b".
  store_ = std::move(*s);
  store_->Upsert(folderTask("b"));
  ASSERT_TRUE(store_->Flush().has_value());
  EXPECT_EQ(file(), expected(7));
}

}  // namespace
}  // namespace velmorin::store
