// The data folder on Linux: the XDG base directory rules.
#include <gtest/gtest.h>

#include "store/store.hpp"
#include "support/environment.hpp"
#include "support/temp_folder.hpp"

namespace velmorin::store {
namespace {

using EnvVar = testing::ScopedEnv;

struct DirCase {
  const char* name;
  const char* xdg;
  const char* home;
  const char* want;  // nullptr: the error
};

class DefaultDirTest : public ::testing::TestWithParam<DirCase> {};

TEST_P(DefaultDirTest, FollowsTheXdgRules) {
  const DirCase& c = GetParam();
  // The case's pair has to be in place before DefaultDir runs, or the result would depend on the
  // environment of whoever starts the test.
  EnvVar xdg("XDG_CONFIG_HOME", c.xdg);
  EnvVar home("HOME", c.home);
  auto dir = DefaultDir();
  if (c.want) {
    ASSERT_TRUE(dir.has_value()) << dir.error().message();
    EXPECT_EQ(*dir, c.want);
  } else {
    ASSERT_FALSE(dir.has_value());
    // Store::New is expected to give the same words below, so the error reaches its caller
    // unchanged.
    EXPECT_EQ(dir.error().message(), "%AppData% is not defined");
  }
}

// An absolute XDG_CONFIG_HOME wins over HOME and is joined with one slash, whether or not it ends
// in one. An empty or relative value falls back to .config under HOME, and an empty HOME counts as
// none.
INSTANTIATE_TEST_SUITE_P(
    Cases, DefaultDirTest,
    ::testing::Values(DirCase{"xdg", "/x/config", "/h", "/x/config/velmorin"},
                      DirCase{"xdgTrailingSlash", "/x/config/", "/h", "/x/config/velmorin"},
                      DirCase{"emptyXdgFallsBackToHome", "", "/h", "/h/.config/velmorin"},
                      DirCase{"relativeXdgIsIgnored", "rel", "/h", "/h/.config/velmorin"},
                      DirCase{"homeOnly", nullptr, "/h", "/h/.config/velmorin"},
                      DirCase{"neither", nullptr, nullptr, nullptr},
                      DirCase{"emptyHome", nullptr, "", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StoreNew, UsesTheDataFolder) {
  testing::TempDir dir;
  EnvVar xdg("XDG_CONFIG_HOME", dir.path().c_str());
  auto s = Store::New();
  ASSERT_TRUE(s.has_value()) << s.error().message();
  EXPECT_EQ((*s)->path(), dir / "velmorin/tasks.json");
  (*s)->Close();
  // No task was added, yet the file is expected after Close: closing writes even an untouched
  // store.
  EXPECT_TRUE(testing::exists(dir / "velmorin/tasks.json"));
}

TEST(StoreNew, FailsWithoutADataFolder) {
  // HOME alone would still give a folder, as the homeOnly case shows, so both have to go.
  EnvVar xdg("XDG_CONFIG_HOME", nullptr);
  EnvVar home("HOME", nullptr);
  auto s = Store::New();
  ASSERT_FALSE(s.has_value());
  EXPECT_EQ(s.error().message(), "%AppData% is not defined");
}

}  // namespace
}  // namespace velmorin::store
