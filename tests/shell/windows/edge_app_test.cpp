/*
 * Checks how Edge is found through the registry, how its command line is built, where its profile
 * lies and how a failed start is reported. The lookup cases write App Paths entries below
 * throwaway keys and pass those keys as the roots to search. The command line cases split the line
 * again with the system's own parser and compare the arguments, so the quoting is judged by its
 * effect and not by its spelling. No browser is started: the lookup finds an empty file, and the
 * start test names a program that is not there.
 */
#include "shell/windows/edge_app.hpp"

#include <gtest/gtest.h>
#include <shellapi.h>

#include <fstream>
#include <vector>

#include "base/windows/wide.hpp"
#include "support/temp_folder.hpp"

namespace velmorin::shell::windows {
namespace {

using velmorin::testing::makeTempFolder;

// A registry root of the test's own, below HKEY_CURRENT_USER, standing for HKCU or HKLM:
// the user's real App Paths are never touched. Removed with everything below it.
class FakeRoot {
 public:
  FakeRoot() {
    // The process id keeps test programs running side by side apart, and the counter does so for
    // the roots within one process, such as the two each lookup case holds.
    path_ = L"Software\\Velmorin tests\\edge " + std::to_wstring(GetCurrentProcessId()) + L" " +
            std::to_wstring(++counter_);
    RegCreateKeyExW(HKEY_CURRENT_USER, path_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_,
                    nullptr);
  }
  ~FakeRoot() {
    RegCloseKey(key_);
    RegDeleteTreeW(HKEY_CURRENT_USER, path_.c_str());
  }
  HKEY key() const { return key_; }
  // Writes the App Paths entry's default value.
  void name(const std::wstring& value) {
    HKEY app = nullptr;
    // The ASSERT macros need a function returning void. A failure here leaves only this method,
    // and the calling test goes on.
    ASSERT_EQ(
        RegCreateKeyExW(key_, kEdgeAppPath, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &app, nullptr),
        ERROR_SUCCESS);
    // A null value name means the key's default value. The size is in bytes and counts the closing
    // null: 20 characters give (20 + 1) * 2 = 42.
    RegSetValueExW(app, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(app);
  }

 private:
  static inline int counter_ = 0;
  std::wstring path_;
  HKEY key_ = nullptr;
};

// An Edge stand-in in a folder whose name holds a blank and Chinese characters.
std::wstring fakeEdge() {
  const std::wstring folder = *win::toWide(makeTempFolder("edge")) + L"\\Edge 浏览器";
  CreateDirectoryW(folder.c_str(), nullptr);
  const std::wstring program = folder + L"\\msedge.exe";
  // An empty file will do, since the lookup needs it to exist and nothing runs it.
  HANDLE h = CreateFileW(program.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  CloseHandle(h);
  return program;
}

struct LookupCase {
  const char* name;
  bool firstRootNames;   // the first root has an entry
  bool secondRootNames;  // the second root has one
  bool quoted;           // the value is within quotes
  bool fileExists;       // the named file is there
  bool found;
};

class EdgeLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(EdgeLookup, FollowsAppPathsInOrder) {
  const auto& c = GetParam();
  const std::wstring edge = fakeEdge();
  // The folder stays real and only the file name is wrong, so the missing case turns on the file
  // alone.
  const std::wstring named = c.fileExists ? edge : edge + L".missing";
  const std::wstring value = c.quoted ? L"\"" + named + L"\"" : named;
  FakeRoot first, second;
  if (c.firstRootNames) first.name(value);
  if (c.secondRootNames) second.name(value);
  // A root whose name() was not called has no App Paths entry at all, so the second-root case
  // passes only if the search goes on after the first root yields nothing.
  const HKEY roots[] = {first.key(), second.key()};
  auto found = findEdgeUnder(roots);
  ASSERT_EQ(found.has_value(), c.found);
  if (c.found) {
    // Compared with the bare path, so in the quoted case the quotes must have been taken off.
    EXPECT_EQ(*found, edge);
  }
}

// In the last row the file exists but no root names it, so nothing may be found; in the one
// before, the entry exists but its file does not.
INSTANTIATE_TEST_SUITE_P(
    Cases, EdgeLookup,
    ::testing::Values(LookupCase{"named_in_the_first_root", true, false, false, true, true},
                      LookupCase{"named_in_the_second_root", false, true, false, true, true},
                      LookupCase{"named_within_quotes", true, false, true, true, true},
                      LookupCase{"named_but_missing_falls_back", true, false, false, false, false},
                      LookupCase{"not_named_anywhere", false, false, false, true, false}),
    [](const auto& info) { return info.param.name; });

std::vector<std::wstring> parse(const std::wstring& line) {
  int count = 0;
  wchar_t** argv = CommandLineToArgvW(line.c_str(), &count);
  // The pointers and their strings share one block, so the arguments are copied out before
  // LocalFree releases it.
  std::vector<std::wstring> args(argv, argv + count);
  LocalFree(argv);
  return args;
}

struct LineCase {
  const char* name;
  std::wstring edge;
  std::wstring profile;
};

class EdgeLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(EdgeLine, ReadsBackAsTheProgramTheAddressAndTheProfile) {
  const auto& c = GetParam();
  const std::string address = "http://127.0.0.1:51234/?token=0123abcd";
  auto args = parse(edgeCommandLine(c.edge, address, c.profile));
  // A blank outside quotes would raise this count: C:\Program Files (x86)\... alone would fall
  // into three pieces.
  ASSERT_EQ(args.size(), 3u);
  EXPECT_EQ(args[0], c.edge);
  EXPECT_EQ(args[1], L"--app=http://127.0.0.1:51234/?token=0123abcd");
  EXPECT_EQ(args[2], L"--user-data-dir=" + c.profile);
}

// The last two rows test escaping. Within quotes, a single backslash at the end of the profile
// would escape the closing quote, so it has to be doubled; a quote inside the profile needs a
// backslash before it to be read back as a character.
INSTANTIATE_TEST_SUITE_P(
    Cases, EdgeLine,
    ::testing::Values(
        LineCase{"plain", L"C:\\Edge\\msedge.exe",
                 L"C:\\Users\\li\\AppData\\Roaming\\velmorin\\edge"},
        LineCase{"blanks", L"C:\\Program Files (x86)\\Microsoft\\Edge\\Application\\msedge.exe",
                 L"C:\\Users\\li si\\AppData\\Roaming\\velmorin\\edge"},
        LineCase{"chinese_and_blanks", L"D:\\软件 目录\\msedge.exe",
                 L"C:\\Users\\张 三\\AppData\\Roaming\\velmorin\\edge"},
        LineCase{"trailing_backslash", L"C:\\Edge 浏览器\\msedge.exe", L"C:\\Users\\张三\\数据 \\"},
        LineCase{"quote_in_the_profile", L"C:\\Edge\\msedge.exe", L"C:\\Users\\a\"b\\edge"}),
    [](const auto& info) { return info.param.name; });

// Forward slashes must come out as backslashes, and a data folder that already ends in one must
// not get a second before "edge".
TEST(EdgeProfile, IsAFolderOfVelmorinsOwnUnderTheDataFolder) {
  EXPECT_EQ(edgeProfileFolder("C:/Users/张 三/AppData/Roaming/velmorin"),
            L"C:\\Users\\张 三\\AppData\\Roaming\\velmorin\\edge");
  EXPECT_EQ(edgeProfileFolder("C:\\Users\\li\\AppData\\Roaming\\velmorin\\"),
            L"C:\\Users\\li\\AppData\\Roaming\\velmorin\\edge");
}

// The error has to name the program, so that a reader of the message learns which path was tried.
TEST(EdgeStart, AMissingProgramFailsNamingIt) {
  auto s = startEdge(L"C:\\nowhere\\msedge.exe", "http://127.0.0.1:1/", L"C:\\nowhere\\edge");
  ASSERT_FALSE(s);
  EXPECT_NE(s.error().message().find("msedge.exe"), std::string::npos);
}

}  // namespace
}  // namespace velmorin::shell::windows
