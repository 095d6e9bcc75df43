// The host's path rules on Windows: drives and shares, letter case folded. The rules
// themselves are tested, on every host, in paths_test.cpp; here only that a call naming none
// gets these.
#include <gtest/gtest.h>

#include "base/paths.hpp"

namespace velmorin::base {
namespace {

TEST(HostPaths, AreTheWindowsRules) {
  EXPECT_EQ(cleanPath("C:/Data//x/../sub/"), "C:\\Data\\sub");
  EXPECT_TRUE(isAbsPath("C:\\x"));
  EXPECT_TRUE(isAbsPath("\\\\srv\\share"));
  EXPECT_FALSE(isAbsPath("/home/u"));
  EXPECT_FALSE(isAbsPath("C:x"));
  EXPECT_TRUE(isAtOrBelow("C:\\Data", "c:\\DATA\\sub"));
  EXPECT_FALSE(isAtOrBelow("C:\\Data", "C:\\Data2"));
  EXPECT_EQ(pathKey("C:\\Ärger\\A.txt"), pathKey("c:\\ärger\\a.TXT"));
  EXPECT_EQ(joinPath("C:\\t", "a.txt"), "C:\\t\\a.txt");
  EXPECT_EQ(joinPath("C:\\", "a.txt"), "C:\\a.txt");
  EXPECT_EQ(baseName(cleanPath("D:\\Work\\Photos\\")), "Photos");
  EXPECT_EQ(baseName("C:\\"), "\\");
}

}  // namespace
}  // namespace velmorin::base
