#include "platform/autostart.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/linux/desktop_entry.hpp"
#include "platform/scratch.hpp"

namespace velmorin::platform {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;
using testing::Scratch;

struct ExecCase {
  const char* name;
  const char* path;
  const char* exec;
};

class DesktopExec : public ::testing::TestWithParam<ExecCase> {};

TEST_P(DesktopExec, QuotesAndEscapesThePath) {
  EXPECT_EQ(xdg::desktopExec(GetParam().path), GetParam().exec);
}

// Two layers of escaping meet in an Exec line. Quoting puts a backslash before a quote, backslash,
// dollar or backtick, and the file format then doubles every backslash: a quote becomes \" and
// then \\", and one backslash becomes two and then four. A newline belongs to the second layer
// only and so has a single backslash. A percent sign is doubled because it would start a field
// code.
INSTANTIATE_TEST_SUITE_P(
    Paths, DesktopExec,
    ::testing::Values(ExecCase{"plain", "/opt/velmorin/velmorin", R"("/opt/velmorin/velmorin")"},
                      ExecCase{"space", "/home/a b/velmorin", R"("/home/a b/velmorin")"},
                      ExecCase{"double_quote", "/x/a\"b", R"("/x/a\\"b")"},
                      ExecCase{"backslash", "/x/a\\b", R"("/x/a\\\\b")"},
                      ExecCase{"dollar", "/x/$HOME", R"("/x/\\$HOME")"},
                      ExecCase{"backtick", "/x/`id`", R"("/x/\\`id\\`")"},
                      ExecCase{"percent", "/x/100%f", R"("/x/100%%f")"},
                      ExecCase{"newline", "/x/a\nb", R"("/x/a\nb")"},
                      ExecCase{"chinese", "/home/用户/velmorin", R"("/home/用户/velmorin")"}),
    [](const auto& info) { return std::string(info.param.name); });

// Every test gets its own config and home folders; nothing outside them is touched.
class AutoStartTest : public ::testing::Test {
 protected:
  // The file name is the lower-case form of the "Velmorin" passed to SetAutoStart().
  fs::path entry() const { return scratch_ / "config" / "autostart" / "velmorin.desktop"; }
  std::string expected() const {
    auto exe = executablePath();
    // An ASSERT cannot be used in a function that returns a value, so a missing path is recorded
    // here and value_or() lets the text be built anyway.
    EXPECT_TRUE(exe);
    return "[Desktop Entry]\nType=Application\nName=Velmorin\nExec=\"" + exe.value_or("") +
           "\"\nTerminal=false\n";
  }
  // The names in the autostart folder, to see that no temporary file is left behind.
  std::vector<std::string> listing() const {
    std::vector<std::string> names;
    // This iterator throws when the folder does not exist, so listing() may be called only once
    // the folder has been created.
    for (const auto& e : fs::directory_iterator(entry().parent_path())) {
      names.push_back(e.path().filename().string());
    }
    return names;
  }

  Scratch scratch_;
  ScopedEnv config_{"XDG_CONFIG_HOME", (scratch_ / "config").string()};
  ScopedEnv home_{"HOME", (scratch_ / "home").string()};
};

TEST_F(AutoStartTest, EnableWritesTheQuotedExecutablePath) {
  ASSERT_TRUE(SetAutoStart("Velmorin", true));
  EXPECT_EQ(Scratch::read(entry()), expected());
  EXPECT_EQ(listing(), std::vector<std::string>{"velmorin.desktop"});
}

TEST_F(AutoStartTest, EnableAgainReplacesTheEntryByRename) {
  fs::create_directories(entry().parent_path());
  std::ofstream(entry()) << "old entry";
  // A second name for the old file: a rename leaves it alone, rewriting in place would not.
  auto oldLink = scratch_ / "old-link";
  fs::create_hard_link(entry(), oldLink);

  ASSERT_TRUE(SetAutoStart("Velmorin", true));
  // The first call replaces a foreign entry, the second one its own; neither may leave a temporary
  // file.
  ASSERT_TRUE(SetAutoStart("Velmorin", true));
  EXPECT_EQ(Scratch::read(entry()), expected());
  EXPECT_EQ(Scratch::read(oldLink), "old entry");
  EXPECT_EQ(listing(), std::vector<std::string>{"velmorin.desktop"});
}

TEST_F(AutoStartTest, FailedWriteKeepsThePreviousEntry) {
  fs::create_directories(entry().parent_path());
  std::ofstream(entry()) << "old entry";
  // The temporary name is taken by a folder, so the new entry cannot be written.
  fs::create_directory(entry().string() + ".tmp");

  // The failure has to be reported and must come before the old entry is touched.
  EXPECT_FALSE(SetAutoStart("Velmorin", true));
  EXPECT_EQ(Scratch::read(entry()), "old entry");
}

TEST_F(AutoStartTest, DisableRemovesTheEntry) {
  ASSERT_TRUE(SetAutoStart("Velmorin", true));
  ASSERT_TRUE(SetAutoStart("Velmorin", false));
  EXPECT_FALSE(fs::exists(entry()));
  // The folder itself remains, which is why it can still be listed.
  EXPECT_TRUE(listing().empty());
}

TEST_F(AutoStartTest, DisableWithoutAnEntryIsSuccess) {
  EXPECT_TRUE(SetAutoStart("Velmorin", false));  // not even the folder exists
  fs::create_directories(entry().parent_path());
  EXPECT_TRUE(SetAutoStart("Velmorin", false));
  // With XDG_CONFIG_HOME set, the fallback under HOME must not be created, not even by a call that
  // removes.
  EXPECT_FALSE(fs::exists(scratch_ / "home" / ".config"));
}

TEST_F(AutoStartTest, NamesThatLeaveTheFolderAreRefused) {
  for (const char* name : {"", "..", "../velmorin", "a/b"}) {
    EXPECT_FALSE(SetAutoStart(name, true)) << name;
  }
  // A bad name is refused before any folder is created. The name becomes part of a path, so a
  // slash or ".." would lead out of the autostart folder.
  EXPECT_FALSE(fs::exists(scratch_ / "config"));
}

// A value that starts with a slash is placed under the scratch folder by the test; any other value
// is used as it stands.
struct DirCase {
  const char* name;
  const char* config;  // nullptr: unset
  const char* home;    // nullptr: unset
  const char* entry;   // under the scratch folder; nullptr: an error
};

class AutoStartDir : public ::testing::TestWithParam<DirCase> {};

TEST_P(AutoStartDir, FollowsTheConfigHomeRule) {
  Scratch scratch;
  const auto& c = GetParam();
  auto set = [&](const char* name, const char* value) {
    if (!value) return ScopedEnv(name, nullptr);
    return ScopedEnv(name, value[0] == '/' ? (scratch / (value + 1)).string() : value);
  };
  ScopedEnv config = set("XDG_CONFIG_HOME", c.config);
  ScopedEnv home = set("HOME", c.home);

  auto status = SetAutoStart("Velmorin", true);
  if (!c.entry) {
    EXPECT_FALSE(status);
    return;
  }
  ASSERT_TRUE(status) << status.error().message();
  EXPECT_TRUE(fs::exists(scratch / c.entry));
}

INSTANTIATE_TEST_SUITE_P(
    Env, AutoStartDir,
    ::testing::Values(
        DirCase{"config_home", "/cfg", "/home", "cfg/autostart/velmorin.desktop"},
        DirCase{"no_config_home", nullptr, "/home", "home/.config/autostart/velmorin.desktop"},
        DirCase{"empty_config_home", "", "/home", "home/.config/autostart/velmorin.desktop"},
        DirCase{"relative_config_home", "cfg", "/home", "home/.config/autostart/velmorin.desktop"},
        DirCase{"neither", nullptr, nullptr, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velmorin::platform
