// Paths resolved through links on Linux, by realpath.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "app/paths.hpp"
#include "copier/temp_tree.hpp"

namespace velmorin::app {
namespace {

TEST(ResolvedPath, ExistingPartThroughLinksTheRestAsWritten) {
  copier::testing::TempTree tree;
  std::filesystem::create_directories(tree.path("real/sub"));
  ASSERT_EQ(::symlink(tree.path("real").c_str(), tree.path("link").c_str()), 0);
  ASSERT_EQ(::symlink(tree.path("gone").c_str(), tree.path("dangling").c_str()), 0);
  // The temporary folder may itself lie below a link.
  const std::string root = std::filesystem::canonical(tree.root()).string();

  EXPECT_EQ(resolvedPath(tree.path("real")), root + "/real");
  EXPECT_EQ(resolvedPath(tree.path("link")), root + "/real");
  EXPECT_EQ(resolvedPath(tree.path("link/sub")), root + "/real/sub");
  EXPECT_EQ(resolvedPath(tree.path("link/new/deeper")), root + "/real/new/deeper");
  // A link that leads nowhere is taken as written, like any path that does not exist.
  EXPECT_EQ(resolvedPath(tree.path("dangling/x")), root + "/dangling/x");
  EXPECT_EQ(resolvedPath("/"), "/");
}

}  // namespace
}  // namespace velmorin::app
