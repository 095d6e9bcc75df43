// The desktop shell lets go of a console made for it alone and keeps one a terminal shares.
#include "shell/windows/own_console.hpp"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace velmorin::shell::windows {
namespace {

// Gives the test process a console of its own, as a start from Explorer would.
void ownNewConsole() {
  FreeConsole();
  ASSERT_TRUE(AllocConsole()) << GetLastError();
}

TEST(OwnConsole, AConsoleMadeForTheProgramAloneIsReleased) {
  ownNewConsole();
  EXPECT_TRUE(releaseOwnConsole());
  DWORD ids[2];
  EXPECT_EQ(GetConsoleProcessList(ids, 2), 0u) << "still attached to a console";
  EXPECT_FALSE(releaseOwnConsole()) << "nothing left to release";
}

TEST(OwnConsole, AConsoleSharedWithAnotherProcessIsKept) {
  ownNewConsole();
  // A child on the same console, as the terminal that started the program would be.
  std::wstring command = L"cmd.exe /c pause";
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                             &si, &pi))
      << GetLastError();
  DWORD ids[4];
  for (int i = 0; i < 200 && GetConsoleProcessList(ids, 4) < 2; ++i) Sleep(25);
  const bool released = releaseOwnConsole();
  TerminateProcess(pi.hProcess, 0);
  WaitForSingleObject(pi.hProcess, 5000);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  EXPECT_FALSE(released);
  EXPECT_GE(GetConsoleProcessList(ids, 4), 1u) << "the shared console was let go";
  FreeConsole();
}

}  // namespace
}  // namespace velmorin::shell::windows
