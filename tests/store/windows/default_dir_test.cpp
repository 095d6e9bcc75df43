// The data folder on Windows: %AppData%\velmorin, names outside the ANSI code page
// included, and the task file kept there.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>

#include "model/sample_task.hpp"
#include "store/store.hpp"
#include "store/store_fixture.hpp"
#include "support/environment.hpp"

namespace velmorin::store {
namespace {

using testing::pathOf;
using testing::ScopedEnv;

// A non-empty want is the folder the case must give. An empty one makes the test expect the error
// instead, so a case needs no separate flag.
struct DirCase {
  const char* name;
  const char* appData;  // nullptr: not set
  std::string want;     // empty: the error
};

class DefaultDirTest : public ::testing::TestWithParam<DirCase> {};

TEST_P(DefaultDirTest, IsTheRoamingFolderJoinedWithVelmorin) {
  const DirCase& c = GetParam();
  // The override must stand before DefaultDir runs. It lasts until the test body ends, so no case
  // sees another's value.
  ScopedEnv appData("APPDATA", c.appData);
  auto dir = DefaultDir();
  if (!c.want.empty()) {
    ASSERT_TRUE(dir.has_value()) << dir.error().message();
    EXPECT_EQ(*dir, c.want);
  } else {
    ASSERT_FALSE(dir.has_value());
    EXPECT_EQ(dir.error().message(), "%AppData% is not defined");
  }
}

// 303 characters, past the 260 of MAX_PATH. The string has static storage because its DirCase
// keeps only the c_str() pointer, which must stay valid while the tests run.
const std::string kLong = "C:\\" + std::string(300, 'x');

// The trailing separator must not be doubled: "D:\Roaming\" gives "D:\Roaming\velmorin".
// GoogleTest builds test names from the lambda's result, so each name has to be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, DefaultDirTest,
    ::testing::Values(DirCase{"plain", "C:\\Users\\someone\\AppData\\Roaming",
                              "C:\\Users\\someone\\AppData\\Roaming\\velmorin"},
                      DirCase{"chineseUserName", "C:\\Users\\张三\\AppData\\Roaming",
                              "C:\\Users\\张三\\AppData\\Roaming\\velmorin"},
                      DirCase{"trailingSeparator", "D:\\Roaming\\", "D:\\Roaming\\velmorin"},
                      DirCase{"longerThanMaxPath", kLong.c_str(), kLong + "\\velmorin"},
                      DirCase{"notSet", nullptr, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DefaultDir, AnEmptyVariableCountsAsNotDefined) {
  ScopedEnv appData("APPDATA", nullptr);
  // Set through the Windows call because setEnv removes a variable when given an empty value.
  // Windows ignores case in variable names, so this is the APPDATA that the ScopedEnv above
  // restores.
  ASSERT_TRUE(SetEnvironmentVariableW(L"AppData", L""));
  auto dir = DefaultDir();
  ASSERT_FALSE(dir.has_value());
  EXPECT_EQ(dir.error().message(), "%AppData% is not defined");
}

TEST(StoreNew, FailsWithoutAppData) {
  ScopedEnv appData("APPDATA", nullptr);
  auto s = Store::New();
  ASSERT_FALSE(s.has_value());
  EXPECT_EQ(s.error().message(), "%AppData% is not defined");
}

// A user whose name is Chinese: the folder is made, and tasks with Chinese names are written
// there through "tasks.json.tmp" and read back the same.
TEST(StoreNew, KeepsChineseTasksInAChineseUsersFolder) {
  // Declared first, so destroyed last: the folder is removed only after both stores are gone.
  TempDir base;
  // Only the base folder exists so far; Store::New has to make every level below it.
  const std::string roaming = base / "张三/AppData/Roaming";
  ScopedEnv appData("APPDATA", roaming.c_str());

  auto s = Store::New();
  ASSERT_TRUE(s.has_value()) << s.error().message();
  EXPECT_EQ((*s)->path(), roaming + "\\velmorin\\tasks.json");
  model::Task task = model::testing::folderTask("a");
  task.Name = "备份照片";
  task.SourceDir = "C:\\Users\\张三\\图片";
  task.TargetDir = "D:\\备份\\图片";
  (*s)->Upsert(task);
  ASSERT_TRUE((*s)->Flush().has_value());
  // Taken before Close, as the reference for both the file's bytes and the reloaded store.
  const auto tasks = (*s)->List();
  (*s)->Close();

  const std::string file = roaming + "\\velmorin\\tasks.json";
  EXPECT_TRUE(std::filesystem::is_regular_file(pathOf(file)));
  EXPECT_FALSE(std::filesystem::exists(pathOf(file + ".tmp")));
  std::string expected;
  model::appendTaskFile(expected, model::TaskFile{1, tasks});
  EXPECT_EQ(slurp(file), expected);
  // The comparison above uses the program's own writer on both sides, so it would also pass with
  // escaped names; this one requires raw UTF-8.
  EXPECT_NE(slurp(file).find("备份照片"), std::string::npos);

  auto again = Store::New();
  ASSERT_TRUE(again.has_value()) << again.error().message();
  EXPECT_EQ((*again)->List(), tasks);
  EXPECT_EQ((*again)->Get("a")->Name, "备份照片");
}

}  // namespace
}  // namespace velmorin::store
