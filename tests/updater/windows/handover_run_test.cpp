// update.bat run for real by cmd.exe: it waits while the old process runs, copies the
// unpacked files over the program folder, starts the new program and removes its working
// folder, itself included, with program folders whose names hold blanks, Chinese
// characters and the characters cmd.exe treats specially.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/process.hpp"
#include "platform/scratch.hpp"
#include "support/eventually.hpp"
#include "updater/handover.hpp"

namespace velmorin::updater {
namespace {

using velmorin::testing::eventually;

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using velmorin::testing::Scratch;

// A process that stays until it is ended: cmd.exe, never let run.
class Sleeper {
 public:
  Sleeper() {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    std::wstring line = L"cmd.exe /c exit";
    created_ =
        CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE,
                       CREATE_SUSPENDED | CREATE_NO_WINDOW, nullptr, nullptr, &startup, &info_);
  }
  ~Sleeper() { end(); }
  bool created() const { return created_ != FALSE; }
  int64_t pid() const { return info_.dwProcessId; }
  void end() {
    if (!created_) return;
    TerminateProcess(info_.hProcess, 0);
    WaitForSingleObject(info_.hProcess, INFINITE);
    CloseHandle(info_.hThread);
    CloseHandle(info_.hProcess);
    created_ = FALSE;
  }

 private:
  PROCESS_INFORMATION info_{};
  BOOL created_ = FALSE;
};

struct Folders {
  const char* what;
  const char* program;  // the program folder's name, UTF-8
  const char* temp;     // the folder that holds the working folder, UTF-8
};

void PrintTo(const Folders& f, std::ostream* out) { *out << f.what; }

class UpdateBatRun : public ::testing::TestWithParam<Folders> {};

TEST_P(UpdateBatRun, WaitsCopiesStartsAndCleansUp) {
  Scratch scratch;
  const fs::path program = scratch / GetParam().program;
  const fs::path temp = scratch / GetParam().temp;
  const fs::path work = temp / "velmorin-update-0123456789abcdef";
  fs::create_directories(program);
  fs::create_directories(work / "files" / "sub");
  // The old program and the new one; the new one tells that it ran.
  std::ofstream(program / "velmorin.exe") << "old program";
  std::ofstream(program / "keep.txt") << "user file";
  fs::copy_file(fs::path(VELMORIN_NEW_PROGRAM), work / "files" / "velmorin.exe");
  std::ofstream(work / "files" / "sub" / "data.txt") << "new data";
  std::ofstream(work / "update.zip") << "package";

  Sleeper old;
  ASSERT_TRUE(old.created());
  auto command = writeHandOver({work, work / "files", program / "velmorin.exe", old.pid()});
  ASSERT_TRUE(command) << command.error().message();
  const std::string script = Scratch::read(work / "update.bat");
  {
    auto path = velmorin::testing::pathFirst(fs::path(VELMORIN_TASKLIST_STANDIN_DIR));
    ASSERT_TRUE(platform::spawnDetached(*command));
  }

  // While the old process runs nothing is copied.
  std::this_thread::sleep_for(2500ms);
  EXPECT_FALSE(fs::exists(program / "sub")) << "copied before the old process ended";
  EXPECT_TRUE(fs::exists(work / "update.bat"));
  old.end();

  ASSERT_TRUE(eventually([&] { return fs::exists(program / "started.txt"); }, 30s))
      << "the new program was not started by:\n"
      << script;
  EXPECT_EQ(Scratch::read(program / "sub" / "data.txt"), "new data");
  EXPECT_EQ(fs::file_size(program / "velmorin.exe"), fs::file_size(VELMORIN_NEW_PROGRAM));
  EXPECT_EQ(Scratch::read(program / "keep.txt"), "user file");
  EXPECT_TRUE(eventually([&] { return !fs::exists(work); }, 30s))
      << "the working folder was left behind";
  EXPECT_TRUE(fs::exists(temp));
}

INSTANTIATE_TEST_SUITE_P(
    Paths, UpdateBatRun,
    ::testing::Values(Folders{"BlanksAndChinese",
                              "\xe7\xa8\x8b\xe5\xba\x8f \xe7\x9b\xae\xe5\xbd\x95",  // 程序 目录
                              "\xe4\xb8\xb4\xe6\x97\xb6 temp"},                     // 临时 temp
                      Folders{"CmdSpecialCharacters", "a&b^c%d%(1) x",
                              "x&y^ (2) \xe4\xb8\xb4\xe6\x97\xb6"}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace velmorin::updater
