// The installed program's entry in the list of installed programs: its DisplayVersion
// follows the program that runs from the entry's folder, in the registry of the test's own
// Wine prefix (or user). Each test uses an entry name of its own, never "Velmorin".
#include <gtest/gtest.h>
#include <windows.h>

#include <cctype>
#include <string>

#include "base/windows/wide.hpp"
#include "platform/autostart.hpp"
#include "platform/installed_version.hpp"

namespace velmorin::platform {
namespace {

const std::wstring kUninstallKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

class InstalledVersionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    name_ = "VelmorinTest-" + std::to_string(GetCurrentProcessId());
    key_ = kUninstallKey + win::toWide(name_).value();
    const std::string exe = executablePath().value();
    folder_ = exe.substr(0, exe.find_last_of("\\/"));
  }
  void TearDown() override { RegDeleteKeyW(HKEY_CURRENT_USER, key_.c_str()); }

  void makeEntry(const std::string& location, const std::string& version) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key_.c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    for (const auto& [name, text] :
         {std::pair{L"InstallLocation", location}, std::pair{L"DisplayVersion", version}}) {
      const std::wstring data = win::toWide(text).value();
      RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                     static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
    }
    RegCloseKey(key);
  }

  // The entry's DisplayVersion; "(none)" when the entry or the value is missing.
  std::string displayVersion() const {
    wchar_t data[64];
    DWORD bytes = sizeof(data);
    if (RegGetValueW(HKEY_CURRENT_USER, key_.c_str(), L"DisplayVersion", RRF_RT_REG_SZ, nullptr,
                     data, &bytes) != ERROR_SUCCESS) {
      return "(none)";
    }
    return win::toUtf8(data);
  }

  std::string name_;
  std::wstring key_;
  std::string folder_;
};

TEST_F(InstalledVersionTest, TheEntryOfThisFolderTakesTheRunningVersion) {
  makeEntry(folder_, "0.0.1");
  ASSERT_TRUE(SetInstalledVersion(name_, "2.3.4"));
  EXPECT_EQ(displayVersion(), "2.3.4");
}

// Another letter case and a trailing separator name the same folder.
TEST_F(InstalledVersionTest, TheFolderComparesWithoutLetterCase) {
  std::string upper = folder_;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  makeEntry(upper + "\\", "0.0.1");
  ASSERT_TRUE(SetInstalledVersion(name_, "2.3.4"));
  EXPECT_EQ(displayVersion(), "2.3.4");
}

TEST_F(InstalledVersionTest, AnEntryOfAnotherFolderIsLeftAlone) {
  makeEntry("C:\\Somewhere\\Else", "0.0.1");
  ASSERT_TRUE(SetInstalledVersion(name_, "2.3.4"));
  EXPECT_EQ(displayVersion(), "0.0.1");
}

TEST_F(InstalledVersionTest, WithoutAnEntryNoneIsMade) {
  ASSERT_TRUE(SetInstalledVersion(name_, "2.3.4"));
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, key_.c_str(), 0, KEY_READ, &key),
            ERROR_FILE_NOT_FOUND);
}

}  // namespace
}  // namespace velmorin::platform
