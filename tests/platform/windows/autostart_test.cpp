// Autostart on Windows: the string value under HKEY_CURRENT_USER's Run key, written and
// removed in the registry of the test's own Wine prefix (or user). Each test uses a value
// name of its own, never the program's "Velmorin".
#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>

#include "base/windows/wide.hpp"
#include "platform/autostart.hpp"

namespace velmorin::platform {
namespace {

constexpr const wchar_t* kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// The value's type and UTF-8 text; nothing when it does not exist.
std::optional<std::pair<DWORD, std::string>> runValue(const std::string& name) {
  const std::wstring wide = win::toWide(name).value();
  DWORD type = 0;
  DWORD bytes = 0;
  if (RegGetValueW(HKEY_CURRENT_USER, kRunKey, wide.c_str(), RRF_RT_ANY | RRF_NOEXPAND, &type,
                   nullptr, &bytes) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  std::wstring data(bytes / sizeof(wchar_t) + 1, L'\0');
  if (RegGetValueW(HKEY_CURRENT_USER, kRunKey, wide.c_str(), RRF_RT_ANY | RRF_NOEXPAND, &type,
                   data.data(), &bytes) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  data.resize(wcsnlen(data.c_str(), data.size()));
  return std::make_pair(type, win::toUtf8(data));
}

class AutoStartTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    name_ = std::string(GetParam()) + "-" + std::to_string(GetCurrentProcessId());
    // The key exists on every Windows; a fresh Wine prefix may lack it.
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_READ, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }
  void TearDown() override { (void)SetAutoStart(name_, false); }

  std::string quotedExe() const { return "\"" + executablePath().value() + "\""; }

  std::string name_;
};

TEST_P(AutoStartTest, EnableWritesTheQuotedExecutablePathAsAString) {
  ASSERT_TRUE(SetAutoStart(name_, true));
  const auto value = runValue(name_);
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(value->first, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(value->second, quotedExe());
}

TEST_P(AutoStartTest, EnableAgainOverwritesWithTheSameData) {
  ASSERT_TRUE(SetAutoStart(name_, true));
  ASSERT_TRUE(SetAutoStart(name_, true));
  EXPECT_EQ(runValue(name_)->second, quotedExe());
}

TEST_P(AutoStartTest, DisableRemovesTheValue) {
  ASSERT_TRUE(SetAutoStart(name_, true));
  ASSERT_TRUE(SetAutoStart(name_, false));
  EXPECT_FALSE(runValue(name_).has_value());
}

TEST_P(AutoStartTest, DisableWithoutAValueIsSuccess) {
  ASSERT_FALSE(runValue(name_).has_value());
  EXPECT_TRUE(SetAutoStart(name_, false));
}

INSTANTIATE_TEST_SUITE_P(Names, AutoStartTest, ::testing::Values("VelmorinTest", "维尔莫林测试"),
                         [](const auto& info) {
                           return std::string(info.index == 0 ? "ascii" : "chinese");
                         });

TEST(ExecutablePath, IsTheRunningProgramsAbsolutePath) {
  auto exe = executablePath();
  ASSERT_TRUE(exe.has_value()) << exe.error().message();
  EXPECT_TRUE(exe->ends_with(".exe")) << *exe;
  EXPECT_EQ((*exe)[1], ':') << *exe;
}

}  // namespace
}  // namespace velmorin::platform
