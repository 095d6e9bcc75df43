// The host's path rules on Linux: POSIX, bytes compared. The rules themselves are tested,
// on every host, in paths_test.cpp; here only that a call naming none gets these.
#include <gtest/gtest.h>

#include "base/paths.hpp"

namespace velmorin::base {
namespace {

TEST(HostPaths, AreThePosixRules) {
  EXPECT_EQ(cleanPath("C:/Data//x/../sub/"), "C:/Data/sub");
  EXPECT_TRUE(isAbsPath("/home/u"));
  EXPECT_FALSE(isAbsPath("C:\\x"));
  EXPECT_TRUE(isAtOrBelow("/data", "/data/sub"));
  EXPECT_FALSE(isAtOrBelow("/data", "/Data/sub"));
  EXPECT_NE(pathKey("/t/a.txt"), pathKey("/t/A.txt"));
  EXPECT_EQ(joinPath("/t", "a\\b/c"), "/t/a\\b/c");
  EXPECT_EQ(baseName(cleanPath("/home/u/Photos/")), "Photos");
  EXPECT_EQ(baseName("/"), "/");
}

}  // namespace
}  // namespace velmorin::base
