#include "platform/open_folder.hpp"

#include <gtest/gtest.h>

#include "platform/scratch.hpp"
#include "support/eventually.hpp"

namespace velmorin::platform {
namespace {

using testing::Scratch;

// PATH holds nothing but the scratch folder: only the fake opener can be found, and no
// folder is ever shown.
class OpenFolderTest : public ::testing::Test {
 protected:
  std::filesystem::path log() const { return scratch_ / "opened"; }

  Scratch scratch_;
  testing::ScopedEnv path_{"PATH", scratch_.dir().string()};
};

TEST_F(OpenFolderTest, StartsXdgOpenWithThePathAsItsOneArgument) {
  // Each argument on a line of its own, after their count.
  scratch_.script("xdg-open", "{ echo \"$#\"; for a; do echo \"$a\"; done; } > '" + log().string() +
                                  ".part' && /bin/mv '" + log().string() + ".part' '" +
                                  log().string() + "'");
  const std::string path = "/no such/folder $HOME; 'quoted' \"twice\" `true`";
  ASSERT_TRUE(OpenFolder(path));
  ASSERT_TRUE(testing::eventually([&] { return std::filesystem::exists(log()); }));
  EXPECT_EQ(Scratch::read(log()), "1\n" + path + "\n");
}

TEST_F(OpenFolderTest, AMissingOpenerIsAnErrorNamingIt) {
  auto opened = OpenFolder("/tmp");
  ASSERT_FALSE(opened);
  EXPECT_TRUE(opened.error().message().starts_with("start xdg-open: ")) << opened.error().message();
}

}  // namespace
}  // namespace velmorin::platform
