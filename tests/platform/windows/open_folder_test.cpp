// OpenFolder on Windows: what the shell is asked, given through a stand-in for
// ShellExecuteW, so that no test ever opens a window.
#include <gtest/gtest.h>

#include <string>

#include "platform/windows/shell_open.hpp"

namespace velmorin::platform {
namespace {

// What fakeShellExecute saw of its call, and the answer it gives back. ShellExecuteW's signature
// has no room for a context pointer, so the fake and the test meet in the global below; each test
// resets it first, or the counts and texts of the test before would remain.
struct ShellCall {
  int calls = 0;
  std::wstring verb, file;
  bool parameters = false, directory = false;
  INT show = -1;
  // ShellExecuteW reports success by a value above 32, so 42 counts as opened and 3, set in a test
  // below, as an error.
  std::intptr_t answer = 42;
};
ShellCall shellCall;

HINSTANCE WINAPI fakeShellExecute(HWND, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters,
                                  LPCWSTR directory, INT show) {
  ++shellCall.calls;
  // A std::wstring cannot be assigned from a null pointer, so null is recorded as empty text.
  shellCall.verb = verb ? verb : L"";
  shellCall.file = file ? file : L"";
  shellCall.parameters = parameters != nullptr;
  shellCall.directory = directory != nullptr;
  shellCall.show = show;
  return reinterpret_cast<HINSTANCE>(shellCall.answer);
}

TEST(OpenFolderWith, AsksTheShellToOpenTheFolderByItsUtf16Path) {
  shellCall = {};
  ASSERT_TRUE(openFolderWith("C:\\数据 备份\\a b", fakeShellExecute));
  EXPECT_EQ(shellCall.calls, 1);
  EXPECT_EQ(shellCall.verb, L"open");
  // The escapes spell the same four Chinese characters as the UTF-8 path above, one UTF-16 unit
  // each.
  EXPECT_EQ(shellCall.file, L"C:\\\u6570\u636e \u5907\u4efd\\a b");
  EXPECT_FALSE(shellCall.parameters);
  EXPECT_FALSE(shellCall.directory);
  EXPECT_EQ(shellCall.show, SW_SHOWNORMAL);
}

TEST(OpenFolderWith, AnErrorCodeOfTheShellIsAnError) {
  shellCall = {};
  shellCall.answer = 3;  // SE_ERR_PNF: the path was not found
  auto opened = openFolderWith("C:\\gone", fakeShellExecute);
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error().message(), "open folder: shell error 3");
}

TEST(OpenFolderWith, TextThatIsNotUtf8IsRefusedBeforeTheShellIsAsked) {
  shellCall = {};
  // The bytes 0xff and 0xfe occur in no valid UTF-8 text.
  EXPECT_FALSE(openFolderWith("C:\\\xff\xfe", fakeShellExecute));
  EXPECT_EQ(shellCall.calls, 0);
}

}  // namespace
}  // namespace velmorin::platform
