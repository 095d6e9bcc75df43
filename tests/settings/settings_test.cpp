/*
 * Checks that a store's memory, settings.json and settings.json.tmp agree. The tests work in a
 * fresh temporary folder, open a Store there and compare Get with the bytes on disk, in several
 * cases through a second Store that must read them back. Opening lays an existing file over the
 * defaults, or writes the defaults when there is none; Set changes memory and replaces the file by
 * way of the temporary one. The later tests block that path with directories or use it from
 * several threads.
 */
#include "settings/settings.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "settings/settings_files.hpp"
#include "support/temp_folder.hpp"

namespace velmorin::settings {
namespace {

using testing::slurp;
using testing::spit;
using testing::TempDir;

TEST(Settings, WithoutAFileTheDefaultsAreWritten) {
  TempDir dir;
  auto s = Store::Open(dir.path());
  ASSERT_TRUE(s.has_value()) << s.error().message();
  EXPECT_EQ((*s)->Get(), (Settings{true, false}));
  EXPECT_EQ(slurp(dir / "settings.json"), kDefaultsFile);
  // The temporary file is renamed into place, so none may remain after a good write.
  EXPECT_FALSE(testing::exists(dir / "settings.json.tmp"));
}

// One file content and the settings it must give. A want with two values leaves the third, the
// notice, at its default, which is off.
struct FileCase {
  const char* name;
  const char* content;
  Settings want;
};

class SettingsFile : public ::testing::TestWithParam<FileCase> {};

TEST_P(SettingsFile, IsReadOverTheDefaultsAndLeftAsItIs) {
  const FileCase& c = GetParam();
  TempDir dir;
  // The file has to exist before Open, which would otherwise write the defaults.
  spit(dir / "settings.json", c.content);
  auto s = Store::Open(dir.path());
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ((*s)->Get(), c.want);
  // Compared byte for byte: reading must not reformat the file, fill in absent members or replace
  // content that cannot be parsed.
  EXPECT_EQ(slurp(dir / "settings.json"), c.content);
}

// Members are judged one by one, the document as a whole. With autoStart "no" and autoRunPlans
// true, only the first falls back, giving {true, true}; the number 1 is no boolean either, so
// autoRunPlans stays false. A truncated text gives nothing, not even the autoStart false that
// stands complete before the cut.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsFile,
    ::testing::Values(
        FileCase{"both", R"({"autoStart":false,"autoRunPlans":true})", {false, true}},
        FileCase{"onlyAutoRunPlans", R"({"autoRunPlans":true})", {true, true}},
        FileCase{
            "wrongTypeKeepsItsDefault", R"({"autoStart":"no","autoRunPlans":true})", {true, true}},
        FileCase{"nullKeepsTheDefault", R"({"autoStart":null,"autoRunPlans":1})", {true, false}},
        FileCase{"unknownMembersIgnored", R"({"x":[1],"autoStart":false})", {false, false}},
        FileCase{"notJson", "autoStart=false", {true, false}},
        FileCase{"truncated", R"({"autoStart":false,"autoRun)", {true, false}},
        FileCase{"notAnObject", "[false,true]", {true, false}},
        FileCase{"empty", "", {true, false}},
        FileCase{"withoutNoticeItIsOff",
                 R"({"autoStart":false,"autoRunPlans":true})",
                 {false, true, false}},
        FileCase{"noticeOn",
                 R"({"autoStart":true,"autoRunPlans":false,"notifyOnFinish":true})",
                 {true, false, true}},
        FileCase{"noticeOfAnotherTypeIsOff", R"({"notifyOnFinish":"yes"})", {true, false, false}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Settings, SetWritesAtOnce) {
  TempDir dir;
  auto s = Store::Open(dir.path());
  ASSERT_TRUE(s.has_value());
  ASSERT_TRUE((*s)->Set({false, true}).has_value());
  EXPECT_EQ((*s)->Get(), (Settings{false, true}));
  EXPECT_EQ(slurp(dir / "settings.json"),
            "{\n  \"autoStart\": false,\n  \"autoRunPlans\": true\n}");
  // The first store is still open, so the second can only learn the values from the file.
  auto again = Store::Open(dir.path());
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ((*again)->Get(), (Settings{false, true}));
}

TEST(Settings, TheNoticeIsWrittenWhenOnAndLeftOutWhenOff) {
  TempDir dir;
  auto s = Store::Open(dir.path());
  ASSERT_TRUE(s.has_value());
  ASSERT_TRUE((*s)->Set({true, false, true}).has_value());
  EXPECT_EQ(slurp(dir / "settings.json"),
            "{\n  \"autoStart\": true,\n  \"autoRunPlans\": false,\n  \"notifyOnFinish\": true\n}");
  auto again = Store::Open(dir.path());
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ((*again)->Get(), (Settings{true, false, true}));

  // Off, the file is the one a program without the notice writes and reads.
  ASSERT_TRUE((*again)->Set({true, false, false}).has_value());
  EXPECT_EQ(slurp(dir / "settings.json"), kDefaultsFile);
}

// A directory in the temporary file's place makes the write fail before the rename, so
// settings.json is never touched.
TEST(Settings, AFailedSetKeepsTheValuesInMemoryAndTheOldFile) {
  TempDir dir;
  auto s = Store::Open(dir.path());
  ASSERT_TRUE(s.has_value());
  std::filesystem::create_directory(dir / "settings.json.tmp");  // stops the write, even as root
  const auto st = (*s)->Set({false, true});
  ASSERT_FALSE(st.has_value());
#ifdef _WIN32
  // The system's own text differs between Windows versions and languages.
  EXPECT_TRUE(st.error().message().starts_with("open " + (dir / "settings.json.tmp") + ": "))
      << st.error().message();
#else
  EXPECT_EQ(st.error().message(), "open " + (dir / "settings.json.tmp") + ": Is a directory");
#endif
  // Memory and file differ from here on: Get gives the new values while the file still holds the
  // defaults.
  EXPECT_EQ((*s)->Get(), (Settings{false, true}));
  EXPECT_EQ(slurp(dir / "settings.json"), kDefaultsFile);

  std::filesystem::remove(dir / "settings.json.tmp");
  // One failure does not stop later writes. These values differ from the failed ones, so the file
  // shows that this Set wrote it.
  ASSERT_TRUE((*s)->Set({false, false}).has_value());
  EXPECT_EQ(slurp(dir / "settings.json"),
            "{\n  \"autoStart\": false,\n  \"autoRunPlans\": false\n}");
}

TEST(Settings, AFailedRenameIsReturnedUnchanged) {
  TempDir dir;
  auto s = Store::Open(dir.path());
  ASSERT_TRUE(s.has_value());
  // The file must go first, since a directory cannot be made under a name in use. The inner folder
  // keeps the directory from being empty, and a file cannot be renamed over it.
  std::filesystem::remove(dir / "settings.json");
  std::filesystem::create_directories(dir / "settings.json/occupied");
  const auto st = (*s)->Set({false, true});
  ASSERT_FALSE(st.has_value());
  EXPECT_TRUE(st.error().message().starts_with("rename " + (dir / "settings.json.tmp")))
      << st.error().message();
}

// A directory cannot be read as a file. Open still succeeds, with the defaults in memory.
TEST(Settings, AnUnreadableFileGivesTheDefaultsAndIsNotReplaced) {
  TempDir dir;
  std::filesystem::create_directories(dir / "settings.json/occupied");
  auto s = Store::Open(dir.path());
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ((*s)->Get(), (Settings{true, false}));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "settings.json"));
}

TEST(Settings, GetAndSetFromManyThreads) {
  TempDir dir;
  auto s = Store::Open(dir.path());
  ASSERT_TRUE(s.has_value());
  Store& store = **s;
  std::vector<std::jthread> threads;
  for (int w = 0; w < 3; ++w) {
    threads.emplace_back([&store, w] {
      for (int i = 0; i < 50; ++i) {
        // The threads write differing values: at i = 0, thread 0 sets {true, true} and thread 1
        // sets {false, true}. Which of the 150 calls comes last changes from run to run.
        EXPECT_TRUE(store.Set({(i + w) % 2 == 0, i % 3 == 0}).has_value());
        (void)store.Get();
      }
    });
  }
  // Destroying a jthread joins it, so no Set is still running when the file is read.
  threads.clear();
  auto again = Store::Open(dir.path());
  ASSERT_TRUE(again.has_value());
  // No fixed value can be expected, only agreement: the last values put in memory must also be the
  // last ones written.
  EXPECT_EQ((*again)->Get(), store.Get());
}

}  // namespace
}  // namespace velmorin::settings
