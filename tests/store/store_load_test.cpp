// Loading the task file: good files, files set aside, read errors.
#include <gtest/gtest.h>

#include <filesystem>

#include "store/store.hpp"
#include "store/store_fixture.hpp"

namespace velmorin::store {
namespace {

// Puts a task file into a fresh folder, opens a store over it and checks what was loaded, what was
// set aside and what Close writes back. The content has to be on disk before Open, which is when
// the store reads it. Each table case takes that whole path, while the single tests look at task
// order, a byte-order mark, equal identifiers and a path that cannot be read. Content that does
// not decode still gives a working, empty store, whereas a read failure makes Open itself return
// an error.
struct LoadCase {
  const char* name;
  std::string content;
  bool movedAside;
  size_t tasks;
  std::string writtenBack;  // the file after Close
};

class StoreLoad : public ::testing::TestWithParam<LoadCase> {};

TEST_P(StoreLoad, LoadsOrSetsAsideAndWritesBack) {
  const LoadCase& c = GetParam();
  TempDir dir;
  // An older set-aside file is planted in every case, so a bad file has to take ".bak.1" and a
  // good one must leave that name unused.
  spit(dir / "tasks.json.bak", "an older one");
  spit(dir / "tasks.json", c.content);

  auto s = Store::Open(dir.path());
  ASSERT_TRUE(s.has_value()) << s.error().message();
  EXPECT_EQ((*s)->List().size(), c.tasks);
  // The older set-aside file is never replaced: the new one takes the next name.
  EXPECT_EQ(slurp(dir / "tasks.json.bak"), "an older one");
  if (c.movedAside) {
    EXPECT_EQ((*s)->setAsideName(), "tasks.json.bak.1");
    EXPECT_EQ(slurp(dir / "tasks.json.bak.1"), c.content);
    // The bad file is moved, not copied, and an unchanged store has nothing to write yet, so the
    // name stays vacant until Close.
    EXPECT_FALSE(exists(dir / "tasks.json"));
  } else {
    EXPECT_EQ((*s)->setAsideName(), "");
    EXPECT_FALSE(exists(dir / "tasks.json.bak.1"));
  }
  (*s)->Close();
  EXPECT_EQ(slurp(dir / "tasks.json"), c.writtenBack);
}

// The truncated case below takes the first half of this text. A cut anywhere before the last brace
// leaves the outer object open, so the half cannot be valid JSON.
const std::string kTwoTasks =
    R"({"version":3,"tasks":[{"id":"a","name":"first"},{"id":"b","doneKeys":["x"]}]})";

// The text written back tells two kinds of empty store apart. A file that decodes keeps its
// version, or 0 if it has none, and its tasks come back as "[]" even when they were null or
// missing. A file set aside is followed by version 1 with null tasks. One bad task rejects the
// whole file: wrongTypedSecondTask has version 4 and a good first task, yet ends as version 1 with
// none. The number in versionTooLarge is one above the largest signed 64-bit value. A single
// leading byte-order mark is accepted, a second is not.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoreLoad,
    ::testing::Values(
        LoadCase{"nullTasks", R"({"version":1,"tasks":null})", false, 0, fileWith("1", "[]")},
        LoadCase{"noTasksMember", R"({"version":2})", false, 0, fileWith("2", "[]")},
        LoadCase{"noVersion", R"({"tasks":[]})", false, 0, fileWith("0", "[]")},
        LoadCase{"versionKept", R"({"version":7,"tasks":[]})", false, 0, fileWith("7", "[]")},
        LoadCase{"unknownMembersDeep",
                 R"({"version":1,"x":)" + std::string(50000, '[') + std::string(50000, ']') + "}",
                 false, 0, fileWith("1", "[]")},
        LoadCase{"invalidJson", R"({"version":1,)", true, 0, fileWith("1", "null")},
        LoadCase{"truncated", kTwoTasks.substr(0, kTwoTasks.size() / 2), true, 0,
                 fileWith("1", "null")},
        LoadCase{"notJson", "tasks = none", true, 0, fileWith("1", "null")},
        LoadCase{"emptyFile", "", true, 0, fileWith("1", "null")},
        LoadCase{"versionAsString", R"({"version":"1","tasks":[]})", true, 0,
                 fileWith("1", "null")},
        LoadCase{"wrongTypedMember", R"({"version":1,"tasks":[{"id":"a","shutdownAfter":"yes"}]})",
                 true, 0, fileWith("1", "null")},
        LoadCase{"wrongTypedSecondTask", R"({"version":4,"tasks":[{"id":"a"},{"stats":[]}]})", true,
                 0, fileWith("1", "null")},
        LoadCase{"numberInTasks", R"({"version":1,"tasks":[{"id":"a"},3]})", true, 0,
                 fileWith("1", "null")},
        LoadCase{"nullInTasks", R"({"version":1,"tasks":[null]})", true, 0, fileWith("1", "null")},
        LoadCase{"tasksAsObject", R"({"version":1,"tasks":{}})", true, 0, fileWith("1", "null")},
        LoadCase{"topLevelArray", "[]", true, 0, fileWith("1", "null")},
        LoadCase{"countAsText", R"({"version":1,"tasks":[{"id":"a","stats":{"filesDone":"12"}}]})",
                 true, 0, fileWith("1", "null")},
        LoadCase{"badScheduleAt",
                 R"({"version":1,"tasks":[{"id":"a","scheduleAt":"tomorrow 9:00"}]})", true, 0,
                 fileWith("1", "null")},
        LoadCase{"nullAfterATask", R"({"version":1,"tasks":[{"id":"a"},null]})", true, 0,
                 fileWith("1", "null")},
        LoadCase{"trailingJunk", R"({"version":1,"tasks":[]}})", true, 0, fileWith("1", "null")},
        LoadCase{"trailingText", R"({"version":1,"tasks":[]} saved)", true, 0,
                 fileWith("1", "null")},
        LoadCase{"versionTooLarge", R"({"version":9223372036854775808,"tasks":[]})", true, 0,
                 fileWith("1", "null")},
        LoadCase{"versionFraction", R"({"version":1.5,"tasks":[]})", true, 0,
                 fileWith("1", "null")},
        LoadCase{"byteOrderMarkTwice", "\xEF\xBB\xBF\xEF\xBB\xBF{\"version\":1}", true, 0,
                 fileWith("1", "null")},
        LoadCase{"byteOrderMark", "\xEF\xBB\xBF{\"version\":5,\"tasks\":[]}", false, 0,
                 fileWith("5", "[]")},
        LoadCase{"byteOrderMarkAndSpace", "\xEF\xBB\xBF\n  {\"version\":1}\r\n", false, 0,
                 fileWith("1", "[]")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StoreLoad, TakesTasksInFileOrder) {
  TempDir dir;
  spit(dir / "tasks.json", kTwoTasks);
  auto s = Store::Open(dir.path());
  ASSERT_TRUE(s.has_value());
  auto tasks = (*s)->List();
  // ASSERT ends the test on a wrong count, since the lines below index into the vector and would
  // read past its end.
  ASSERT_EQ(tasks.size(), 2u);
  EXPECT_EQ(tasks[0].Name, "first");
  EXPECT_EQ(*tasks[1].DoneKeys, model::KeyList{"x"});
}

// What Windows Notepad leaves after an edit: the same text behind a byte-order mark.
TEST(StoreLoad, AFileWithAByteOrderMarkReadsItsTasks) {
  TempDir dir;
  spit(dir / "tasks.json", "\xEF\xBB\xBF" + kTwoTasks);
  auto s = Store::Open(dir.path());
  ASSERT_TRUE(s.has_value()) << s.error().message();
  // An empty name shows that the mark alone does not get a file set aside.
  EXPECT_EQ((*s)->setAsideName(), "");
  auto tasks = (*s)->List();
  ASSERT_EQ(tasks.size(), 2u);
  EXPECT_EQ(tasks[0].Name, "first");
  EXPECT_EQ(*tasks[1].DoneKeys, model::KeyList{"x"});
  (*s)->Close();
  // Written back as the store writes every file: without the mark.
  EXPECT_EQ(slurp(dir / "tasks.json").substr(0, 1), "{");
  EXPECT_FALSE(exists(dir / "tasks.json.bak"));
}

// Both tasks are loaded although they share an identifier, and lookups reach the one that comes
// first in the file.
TEST(StoreLoad, TheFirstOfTwoEqualIdentifiersCounts) {
  TempDir dir;
  spit(dir / "tasks.json",
       R"({"version":1,"tasks":[{"id":"a","name":"1"},{"id":"a","name":"2"}]})");
  auto s = Store::Open(dir.path());
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ((*s)->Get("a")->Name, "1");
  // The function changes nothing. Update passes on its answer, so true here means that it was
  // handed the task named "1".
  EXPECT_TRUE((*s)->Update("a", [](model::Task& t) { return t.Name == "1"; }));
  EXPECT_TRUE((*s)->Delete("a"));
  // Delete removed one entry, not both, and the lookup has to move on to the remaining task
  // instead of reporting the identifier as unknown.
  EXPECT_EQ((*s)->Get("a")->Name, "2");
}

TEST(StoreLoad, AnUnreadableFileIsAnErrorAndStaysWhereItIs) {
  TempDir dir;
  // A directory under the task file's name cannot be read as a file by any user, whereas taking
  // away read permission would not stop root.
  std::filesystem::create_directory(dir / "tasks.json");
  auto s = Store::Open(dir.path());
  ASSERT_FALSE(s.has_value());
  EXPECT_NE(s.error().message().find("tasks.json"), std::string::npos) << s.error().message();
  // Unlike content that does not decode, a read error moves nothing: the entry keeps its name and
  // no set-aside file appears.
  EXPECT_TRUE(std::filesystem::is_directory(dir / "tasks.json"));
  EXPECT_FALSE(exists(dir / "tasks.json.bak"));
}

}  // namespace
}  // namespace velmorin::store
