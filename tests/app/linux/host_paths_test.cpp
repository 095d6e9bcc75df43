// The host's path rules on Linux: POSIX, bytes compared, links resolved by realpath.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "app/paths.hpp"
#include "copier/temp_tree.hpp"

namespace velmorin::app {
namespace {

TEST(AbsPath, HostRules) {
  EXPECT_TRUE(isAbsPath("/"));
  EXPECT_TRUE(isAbsPath("/home/u"));
  for (const char* p : {"", ".", "work/src1", "./x", "../x", "C:\\x"})
    EXPECT_FALSE(isAbsPath(p)) << p;
}

TEST(PathKey, HostRulesCompareBytes) {
  EXPECT_EQ(pathKey("/t/a.txt"), pathKey("/t/a.txt"));
  EXPECT_NE(pathKey("/t/a.txt"), pathKey("/t/A.txt"));
}

TEST(ChildPath, OneSeparator) {
  EXPECT_EQ(childPath("/t", "a.txt"), "/t/a.txt");
  EXPECT_EQ(childPath("/", "a.txt"), "/a.txt");
}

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

TEST(LastElement, OfACleanedPath) {
  EXPECT_EQ(lastElement(cleanPath("/home/u/Photos/")), "Photos");
  EXPECT_EQ(lastElement("/"), "/");
}

}  // namespace
}  // namespace velmorin::app
