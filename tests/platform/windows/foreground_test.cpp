// Bringing a window forward on Windows: found by its title, restored and shown.
#include <gtest/gtest.h>
#include <windows.h>

#include "base/windows/wide.hpp"
#include "platform/foreground.hpp"

namespace velmorin::platform {
namespace {

TEST(BringToForeground, NoWindowWithTheTitleIsTheNotFoundError) {
  const std::string title = "Velmorin - 没有这个窗口 " + std::to_string(GetCurrentProcessId());
  auto status = BringToForeground(title);
  ASSERT_FALSE(status.has_value());
  EXPECT_EQ(status.error().message(), "未找到窗口: " + title);
}

// A minimised top-level window with a Chinese title, made by the test's own thread.
class TestWindow {
 public:
  explicit TestWindow(const std::wstring& title) {
    window_ = CreateWindowExW(0, L"STATIC", title.c_str(), WS_OVERLAPPEDWINDOW, 0, 0, 200, 100,
                              nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (window_) ShowWindow(window_, SW_SHOWMINIMIZED);
  }
  ~TestWindow() {
    if (window_) DestroyWindow(window_);
  }
  HWND get() const { return window_; }

 private:
  HWND window_ = nullptr;
};

TEST(BringToForeground, RestoresAndShowsTheWindowWithTheTitle) {
  const std::string title =
      "Velmorin - 文件/文件夹复制助手 " + std::to_string(GetCurrentProcessId());
  TestWindow window(win::toWide(title).value());
  ASSERT_NE(window.get(), nullptr) << "no window could be made";
  ASSERT_TRUE(IsIconic(window.get()));
  auto status = BringToForeground(title);
  ASSERT_TRUE(status.has_value()) << status.error().message();
  EXPECT_TRUE(IsWindowVisible(window.get()));
  EXPECT_FALSE(IsIconic(window.get()));
}

}  // namespace
}  // namespace velmorin::platform
