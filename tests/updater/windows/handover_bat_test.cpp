// update.bat on Windows: its lines with bare line feeds, and program paths holding blanks,
// Chinese characters and "%" written so that cmd.exe, which reads the script in the
// console's code page, finds the same folders.
#include <windows.h>

#include <gtest/gtest.h>

#include <sstream>

#include "platform/scratch.hpp"
#include "updater/handover.hpp"

namespace velmorin::updater {
namespace {

namespace fs = std::filesystem;

std::wstring fromConsoleCodePage(const std::string& bytes) {
  const int n = MultiByteToWideChar(CP_OEMCP, 0, bytes.data(), int(bytes.size()), nullptr, 0);
  std::wstring out(size_t(n), L'\0');
  MultiByteToWideChar(CP_OEMCP, 0, bytes.data(), int(bytes.size()), out.data(), n);
  return out;
}

// The folder a script's path names, in its long form.
std::wstring longForm(const std::wstring& p) {
  wchar_t buf[4096];
  const DWORD n = GetLongPathNameW(p.c_str(), buf, 4096);
  return n > 0 && n < 4096 ? std::wstring(buf, n) : p;
}

// A quoted script text as cmd.exe reads it: "%%" is one "%".
std::wstring unescaped(const std::wstring& text) {
  std::wstring out;
  for (size_t i = 0; i < text.size(); ++i) {
    out += text[i];
    if (text[i] == L'%' && i + 1 < text.size() && text[i + 1] == L'%') ++i;
  }
  return out;
}

std::vector<std::wstring> quotedParts(const std::wstring& line) {
  std::vector<std::wstring> out;
  for (size_t at = line.find(L'"'); at != std::wstring::npos;) {
    const size_t end = line.find(L'"', at + 1);
    if (end == std::wstring::npos) break;
    out.push_back(line.substr(at + 1, end - at - 1));
    at = line.find(L'"', end + 1);
  }
  return out;
}

TEST(UpdateBat, TenLinesAndPathsCmdFinds) {
  velmorin::testing::Scratch scratch;
  const fs::path program = scratch / "\xe7\xa8\x8b\xe5\xba\x8f \xe7\x9b\xae\xe5\xbd\x95 100%";
  const fs::path work = scratch / "\xe5\x8d\x87\xe7\xba\xa7 work" / "velmorin-update-42";
  fs::create_directories(program);
  fs::create_directories(work / "files");
  std::ofstream(program / "velmorin.exe") << "x";

  auto command = writeHandOver({work, work / "files", program / "velmorin.exe", 4242});
  ASSERT_TRUE(command) << command.error().message();
  // cmd.exe keeps the quotes of a path after "/c" only when the command does not begin
  // with one.
  const std::vector<std::string> head = {"cmd.exe", "/d", "/c", "if", "1==1"};
  ASSERT_EQ(command->size(), head.size() + 1);
  EXPECT_TRUE(std::equal(head.begin(), head.end(), command->begin()));

  const std::string bytes = velmorin::testing::Scratch::read(work / "update.bat");
  EXPECT_EQ(bytes.find('\r'), std::string::npos);
  ASSERT_TRUE(bytes.ends_with('\n'));
  std::vector<std::wstring> lines;
  std::wistringstream in(fromConsoleCodePage(bytes));
  for (std::wstring line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[0], L"@echo off");
  EXPECT_EQ(lines[1], L":wait");
  EXPECT_EQ(lines[2], L"tasklist /FI \"PID eq 4242\" 2>nul | find \"4242\" >nul");
  EXPECT_EQ(lines[3], L"if not errorlevel 1 (");
  EXPECT_EQ(lines[4], L"  ping -n 2 127.0.0.1 >nul");
  EXPECT_EQ(lines[5], L"  goto wait");
  EXPECT_EQ(lines[6], L")");
  // The working folder goes once this script has ended, named from the script's own path.
  EXPECT_EQ(lines[9], L"cd /d \"%~dp0..\"");
  EXPECT_EQ(lines[10],
            L"start \"\" /b cmd /c \"ping -n 3 127.0.0.1 >nul & rd /s /q velmorin-update-42\"");

  ASSERT_TRUE(lines[7].starts_with(L"xcopy /E /Y /I \"")) << lines[7].size();
  const auto copy = quotedParts(lines[7]);
  ASSERT_EQ(copy.size(), 2u);
  EXPECT_EQ(copy[0], L"%~dp0files\\*");
  ASSERT_TRUE(copy[1].ends_with(L"\\"));
  EXPECT_EQ(longForm(unescaped(copy[1].substr(0, copy[1].size() - 1))), program.wstring());

  ASSERT_TRUE(lines[8].starts_with(L"start \"\" \""));
  const auto start = quotedParts(lines[8]);
  ASSERT_EQ(start.size(), 2u);
  EXPECT_EQ(start[0], L"");
  EXPECT_EQ(longForm(unescaped(start[1])), (program / "velmorin.exe").wstring());
}

// Only a working folder of the update's own making, with the files unpacked in it, is named
// relative to the script.
TEST(UpdateBat, RefusesWorkingFoldersItCannotName) {
  velmorin::testing::Scratch scratch;
  struct Case {
    const char* what;
    fs::path work;
    fs::path files;
  } cases[] = {
      {"blank in the name", scratch / "update 1", scratch / "update 1" / "files"},
      {"Chinese name", scratch / "\xe5\x8d\x87\xe7\xba\xa7",
       scratch / "\xe5\x8d\x87\xe7\xba\xa7" / "files"},
      {"files elsewhere", scratch / "velmorin-update-1", scratch / "files"},
  };
  for (const auto& c : cases) {
    fs::create_directories(c.work);
    auto command = writeHandOver({c.work, c.files, scratch / "velmorin.exe", 4242});
    EXPECT_FALSE(command) << c.what;
    EXPECT_FALSE(fs::exists(c.work / "update.bat")) << c.what;
  }
}

}  // namespace
}  // namespace velmorin::updater
