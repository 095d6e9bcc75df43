// The host's path rules on Windows: drives and shares, letter case folded, final paths.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/paths.hpp"
#include "support/temp_folder.hpp"
#include "support/utf8_path.hpp"

namespace velmorin::app {
namespace {

TEST(HostPaths, AreTheWindowsRules) {
  EXPECT_EQ(cleanPath("C:/Data//x/../sub/"), "C:\\Data\\sub");
  EXPECT_TRUE(isAbsPath("C:\\x"));
  EXPECT_TRUE(isAbsPath("\\\\srv\\share"));
  EXPECT_FALSE(isAbsPath("/home/u"));
  EXPECT_FALSE(isAbsPath("C:x"));
  EXPECT_TRUE(dstInsideSrc("C:\\Data", "c:\\DATA\\sub"));
  EXPECT_FALSE(dstInsideSrc("C:\\Data", "C:\\Data2"));
  EXPECT_EQ(pathKey("C:\\Ärger\\A.txt"), pathKey("c:\\ärger\\a.TXT"));
  EXPECT_EQ(childPath("C:\\t", "a.txt"), "C:\\t\\a.txt");
  EXPECT_EQ(childPath("C:\\", "a.txt"), "C:\\a.txt");
  EXPECT_EQ(lastElement(cleanPath("D:\\Work\\Photos\\")), "Photos");
  EXPECT_EQ(lastElement("C:\\"), "\\");
}

TEST(ResolvedPath, ExistingPartAsTheSystemNamesItTheRestAsWritten) {
  const std::string root = testing::makeTempFolder("velmorin-resolved");
  std::filesystem::create_directories(testing::pathOf(root + "\\照片\\sub"));
  const std::string real = resolvedPath(cleanPath(root));
  EXPECT_TRUE(std::filesystem::equivalent(testing::pathOf(real), testing::pathOf(root))) << real;
  EXPECT_EQ(resolvedPath(cleanPath(root + "\\照片\\sub")), real + "\\照片\\sub");
  EXPECT_EQ(resolvedPath(cleanPath(root + "\\照片\\新的\\更深")), real + "\\照片\\新的\\更深");
  std::filesystem::remove_all(testing::pathOf(root));
}

}  // namespace
}  // namespace velmorin::app
