/*
 * Checks that BringToForeground() leaves the search for the window to a callback. With no
 * callback, or one that returns false, the result is an error that names the title.
 */
#include "platform/foreground.hpp"

#include <gtest/gtest.h>

namespace velmorin::platform {
namespace {

constexpr std::string_view kTitle = "Velmorin - 文件/文件夹复制助手";

TEST(BringToForeground, WithoutARaiserNoWindowIsFound) {
  auto status = BringToForeground(kTitle);
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().message(), "未找到窗口: Velmorin - 文件/文件夹复制助手");
}

TEST(BringToForeground, AskedTheRaiserForTheTitle) {
  // Copied into a string because the callback receives only a view.
  std::string asked;
  auto status = BringToForeground(kTitle, [&](std::string_view title) {
    asked = title;
    return true;
  });
  EXPECT_TRUE(status);
  EXPECT_EQ(asked, kTitle);
}

TEST(BringToForeground, ARaiserThatFindsNoWindowGivesTheNotFoundError) {
  auto status = BringToForeground("其他窗口", [](std::string_view) { return false; });
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().message(), "未找到窗口: 其他窗口");
}

}  // namespace
}  // namespace velmorin::platform
