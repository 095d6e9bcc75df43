// The settings store on Windows: settings.json in %AppData%\velmorin.
#include <gtest/gtest.h>

#include "settings/settings.hpp"
#include "settings/settings_files.hpp"
#include "support/environment.hpp"
#include "support/temp_folder.hpp"

namespace velmorin::settings {
namespace {

using testing::ScopedEnv;
using testing::slurp;
using testing::TempDir;

// The path holds characters outside ASCII, which must survive the way from the environment to the
// file calls. The test makes none of the folders below base, so New has to create them.
TEST(Settings, NewUsesTheDataFolderOfAChineseUser) {
  TempDir base;
  const std::string roaming = base / "李四/AppData/Roaming";
  ScopedEnv appData("APPDATA", roaming.c_str());
  auto s = Store::New();
  ASSERT_TRUE(s.has_value()) << s.error().message();
  // The variable's own forward slashes are kept; only the part added by the store uses
  // backslashes.
  EXPECT_EQ((*s)->path(), roaming + "\\velmorin\\settings.json");
  EXPECT_EQ(slurp((*s)->path()), kDefaultsFile);
  ASSERT_TRUE((*s)->Set({false, true}).has_value());

  auto again = Store::New();
  ASSERT_TRUE(again.has_value()) << again.error().message();
  EXPECT_EQ((*again)->Get(), (Settings{false, true}));
}

TEST(Settings, NewFailsWithoutAppData) {
  // Without the variable New returns an error and does not fall back to another folder.
  ScopedEnv appData("APPDATA", nullptr);
  auto s = Store::New();
  ASSERT_FALSE(s.has_value());
  EXPECT_EQ(s.error().message(), "%AppData% is not defined");
}

}  // namespace
}  // namespace velmorin::settings
