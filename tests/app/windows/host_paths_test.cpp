// Paths resolved on Windows: the final path the system gives an existing part.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/paths.hpp"
#include "base/paths.hpp"
#include "support/temp_folder.hpp"
#include "support/utf8_path.hpp"

namespace velmorin::app {
namespace {

TEST(ResolvedPath, ExistingPartAsTheSystemNamesItTheRestAsWritten) {
  const std::string root = testing::makeTempFolder("velmorin-resolved");
  std::filesystem::create_directories(testing::pathOf(root + "\\照片\\sub"));
  // The system may name the temporary folder otherwise than it was handed out, so the result is
  // checked to be the same folder, not the same text, and then serves as the prefix expected
  // below.
  const std::string real = resolvedPath(base::cleanPath(root));
  EXPECT_TRUE(std::filesystem::equivalent(testing::pathOf(real), testing::pathOf(root))) << real;
  EXPECT_EQ(resolvedPath(base::cleanPath(root + "\\照片\\sub")), real + "\\照片\\sub");
  // The folders exist down to `照片`; the two names after it do not and come back untouched.
  EXPECT_EQ(resolvedPath(base::cleanPath(root + "\\照片\\新的\\更深")),
            real + "\\照片\\新的\\更深");
  std::filesystem::remove_all(testing::pathOf(root));
}

}  // namespace
}  // namespace velmorin::app
