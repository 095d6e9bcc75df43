// What only the Windows file layer has to get right: names in UTF-16, paths beyond 260
// characters, read-only targets, sharing modes, 100 ns file times, links and junctions,
// drive roots.
#include <gtest/gtest.h>
#include <windows.h>
#include <winioctl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "base/utf8.hpp"
#include "copier/copy_file.hpp"
#include "copier/fs.hpp"
#include "copier/run.hpp"
#include "copier/scan.hpp"
#include "copier/texts.hpp"
#include "copier/windows/win_file.hpp"
#include "copy_file_fixture.hpp"
#include "run_files_fixture.hpp"
#include "run_folder_fixture.hpp"

namespace velmorin::copier {
namespace {

using namespace testing;

DWORD attributes(const std::string& path) { return GetFileAttributesW(widePath(path).c_str()); }

TEST_F(RunFolderTest, ChineseNamesEndToEnd) {
  writeFile(sub(src, "项目/报告 2024.txt"), "报告内容", at(1'000));
  writeFile(sub(src, "项目/图片/照片.JPG"), "jpg", at(1'000));
  writeFile(sub(src, "说明.md"), "说明", at(1'000));
  task.TargetDir = tree.path("目标 文件夹");
  ASSERT_TRUE(run().has_value());
  EXPECT_EQ(*task.DoneKeys,
            (model::KeyList{"说明.md", "项目/图片/照片.JPG", "项目/报告 2024.txt"}));
  EXPECT_EQ(readFile(tree.path("目标 文件夹/项目/报告 2024.txt")), "报告内容");
  EXPECT_EQ(readFile(tree.path("目标 文件夹/项目/图片/照片.JPG")), "jpg");
  EXPECT_EQ(mtimeOf(tree.path("目标 文件夹/说明.md")), at(1'000));
  ASSERT_EQ(rec.events.size(), 3u);
  EXPECT_EQ(rec.events[1].RelPath, "项目/图片/照片.JPG");
}

TEST_F(RunFilesTest, ChineseSourceFolderAndNewName) {
  add("资料/原件.pdf", "pdf", "归档/二〇二四", "副本.pdf");
  ASSERT_TRUE(run().has_value());
  EXPECT_TRUE((*task.Items)[0].Done);
  EXPECT_EQ(readFile(tree.path("归档/二〇二四/副本.pdf")), "pdf");
  ASSERT_EQ(rec.events.size(), 1u);
  EXPECT_EQ(rec.events[0].RelPath, "原件.pdf");
}

// Far beyond MAX_PATH (260) on both sides: the \\?\ form carries the whole way.
TEST_F(RunFolderTest, PathsLongerThan260Characters) {
  std::string deep;
  for (int i = 0; i < 12; ++i) deep += "folder-with-a-rather-long-name-" + std::to_string(i) + "/";
  const std::string rel = deep + "文件.txt";
  writeFile(sub(src, rel), "deep", at(2'000));
  ASSERT_GT(sub(dst, rel).size(), 400u);
  ASSERT_TRUE(run().has_value()) << task.FailedKeys->begin()->second;
  EXPECT_TRUE(task.FailedKeys->empty());
  EXPECT_EQ(*task.DoneKeys, model::KeyList{rel});
  EXPECT_EQ(readFile(sub(dst, rel)), "deep");
  EXPECT_EQ(mtimeOf(sub(dst, rel)), at(2'000));
}

TEST_F(CopyFileSafe, ReadOnlyTargetIsMadeWritableAndReplaced) {
  writeFile(src, "new");
  writeFile(dst, "old");
  ASSERT_TRUE(SetFileAttributesW(widePath(dst).c_str(), FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(copyFileSafe(ctx, src, dst, at(2'000), nullptr).has_value());
  EXPECT_EQ(readFile(dst), "new");
  EXPECT_FALSE(attributes(dst) & FILE_ATTRIBUTE_READONLY);  // attributes are not carried
  EXPECT_FALSE(exists(tmp));
}

// Another program holds the target open without letting others write or delete it: the
// file fails with the reason, the target keeps its content, no temporary remains.
TEST_F(CopyFileSafe, TargetHeldOpenByAnotherProgramFailsCleanly) {
  writeFile(src, "new");
  writeFile(dst, "old");
  HANDLE held = CreateFileW(widePath(dst).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  auto st = copyFileSafe(ctx, src, dst, at(2'000), nullptr);
  CloseHandle(held);
  ASSERT_FALSE(st.has_value());
  const std::string expected = "rename tmp: rename " + tmp + " " + dst + ": ";
  EXPECT_EQ(st.error().message().substr(0, expected.size()), expected);
  // The reason in Chinese (Windows says the file is in use; Wine, access denied), then the
  // system's own text.
  const std::string reason = st.error().message().substr(expected.size());
  EXPECT_TRUE(reason.starts_with("文件正被另一个程序使用 (") || reason.starts_with("拒绝访问 ("))
      << reason;
  EXPECT_TRUE(reason.ends_with(")")) << reason;
  EXPECT_EQ(readFile(dst), "old");
  EXPECT_FALSE(exists(tmp));
}

// A large file moves in few large requests: the pieces start at 32 KiB and grow while they
// are quick, never beyond 8 MiB. The byte callback is told once per read, so it counts them;
// at 32 KiB a piece, 1 GiB would take 32,768.
TEST_F(CopyFileSafe, ALargeFileMovesInFewLargePieces) {
  constexpr int64_t kSize = int64_t{1} << 30;
  {
    // Zeros by the file's length alone: the source costs no disk.
    HANDLE h = CreateFileW(widePath(src).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    LARGE_INTEGER end{};
    end.QuadPart = kSize;
    ASSERT_TRUE(SetFilePointerEx(h, end, nullptr, FILE_BEGIN) && SetEndOfFile(h));
    CloseHandle(h);
  }
  std::vector<int64_t> pieces;
  auto st = copyFileSafe(ctx, src, dst, at(2'000), [&](int64_t n) { pieces.push_back(n); });
  const bool copied = st.has_value();
  DeleteFileW(widePath(dst).c_str());
  DeleteFileW(widePath(src).c_str());
  ASSERT_TRUE(copied) << st.error().message();
  int64_t total = 0;
  for (int64_t n : pieces) total += n;
  EXPECT_EQ(total, kSize);
  ASSERT_FALSE(pieces.empty());
  EXPECT_EQ(pieces.front(), 32 << 10);
  EXPECT_LE(*std::max_element(pieces.begin(), pieces.end()), int64_t{8} << 20);
  EXPECT_LT(pieces.size(), 4096u) << "pieces of " << total / static_cast<int64_t>(pieces.size())
                                  << " bytes on average";
  std::cout << "1 GiB copied in " << pieces.size() << " reads\n";
}

// A source held open for writing by another program is still read (it shares writing).
TEST_F(CopyFileSafe, SourceOpenForWritingElsewhereIsCopied) {
  writeFile(src, "data");
  HANDLE held = CreateFileW(widePath(src).c_str(), GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  auto st = copyFileSafe(ctx, src, dst, at(2'000), nullptr);
  CloseHandle(held);
  ASSERT_TRUE(st.has_value()) << st.error().message();
  EXPECT_EQ(readFile(dst), "data");
}

TEST_F(CopyFileSafe, TimesKeptTo100Nanoseconds) {
  writeFile(src, "x");
  for (const auto& when : {at(1'600'000'000, 123'456'700), at(1'600'000'000, 100),
                           at(0, 999'999'900), at(4'102'444'800, 500)}) {
    ASSERT_TRUE(copyFileSafe(ctx, src, dst, when, nullptr).has_value());
    EXPECT_EQ(mtimeOf(dst), when);
    EXPECT_EQ(atimeOf(dst), when);
  }
}

// A source written to while it is read would leave a copy mixing old and new content.
TEST_F(CopyFileSafe, SourceChangedDuringTheCopyFails) {
  struct Case {
    const char* name;
    void (*change)(HANDLE);
  };
  const Case cases[] = {
      {"grown",
       [](HANDLE h) {
         DWORD n = 0;
         SetFilePointer(h, 0, nullptr, FILE_END);
         WriteFile(h, "more", 4, &n, nullptr);
       }},
      {"time moved back",
       [](HANDLE h) {
         const FILETIME t = fileTimeOf(at(1'234));
         SetFileTime(h, nullptr, nullptr, &t);
       }},
  };
  for (const auto& c : cases) {
    writeFile(src, pattern(8 * kChunkSize), at(1'000));
    writeFile(dst, "old content");
    bool changed = false;
    ByteFunc onBytes = [&](int64_t) {
      if (changed) return;
      changed = true;
      HANDLE h = CreateFileW(widePath(src).c_str(), GENERIC_WRITE | FILE_WRITE_ATTRIBUTES,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
      ASSERT_NE(h, INVALID_HANDLE_VALUE) << c.name;
      c.change(h);
      CloseHandle(h);
    };
    auto st = copyFileSafe(ctx, src, dst, at(1'000), onBytes);
    ASSERT_FALSE(st.has_value()) << c.name;
    EXPECT_EQ(st.error().message(), texts::SourceChanged) << c.name;
    EXPECT_EQ(readFile(dst), "old content") << c.name;
    EXPECT_FALSE(exists(tmp)) << c.name;
  }
}

// On a file system that ignores letter case, a target whose name differs only in case is
// the same file: it is replaced, and the key stays the source's name.
TEST_F(RunFolderTest, TargetNameDifferingOnlyInCaseIsReplaced) {
  writeFile(sub(src, "readme.txt"), "new", at(2'000));
  writeFile(sub(dst, "README.TXT"), "old", at(1'000));
  ASSERT_TRUE(run().has_value());
  EXPECT_EQ(*task.DoneKeys, model::KeyList{"readme.txt"});
  EXPECT_EQ(readFile(sub(dst, "readme.txt")), "new");
}

// A temporary another copy holds (open without sharing) is left alone and its file fails;
// an unheld leftover is removed and the copy goes on; no temporary is ever copied, and a
// finished copy keeps no temporary attribute.
TEST_F(RunFolderTest, TemporariesBelongToTheirWriter) {
  writeFile(sub(src, "a.txt"), "a", at(1'000));
  writeFile(sub(src, "b.txt"), "b", at(1'000));
  writeFile(sub(src, "c.txt.velmorin-tmp"), "a leftover in the source", at(1'000));
  writeFile(sub(dst, "a.txt.velmorin-tmp"), "in progress");
  writeFile(sub(dst, "b.txt.velmorin-tmp"), "left by a crash");
  HANDLE held = CreateFileW(widePath(sub(dst, "a.txt.velmorin-tmp")).c_str(), GENERIC_READ, 0,
                            nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(run().has_value());
  CloseHandle(held);
  EXPECT_EQ(*task.DoneKeys, model::KeyList{"b.txt"});
  EXPECT_EQ(task.FailedKeys->at("a.txt"), "目标文件正在被另一个任务写入");
  EXPECT_EQ(readFile(sub(dst, "a.txt.velmorin-tmp")), "in progress");
  EXPECT_EQ(readFile(sub(dst, "b.txt")), "b");
  EXPECT_FALSE(exists(sub(dst, "b.txt.velmorin-tmp")));
  EXPECT_FALSE(exists(sub(dst, "c.txt.velmorin-tmp")));
  EXPECT_EQ(attributes(sub(dst, "b.txt")) & (FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN), 0u);
}

// A copy back writes its temporary into the user's source folder: a file of theirs under
// that name stays (the copy fails), a leftover the copier marked goes.
TEST_F(RunFolderTest, CopyBackLeavesTheUsersOwnFileUnderTheTemporarysName) {
  task.Options.Mode = model::CompareMode::TwoWay;
  writeFile(sub(src, "a"), "old", at(1'000));
  writeFile(sub(dst, "a"), "newer", at(2'000));
  writeFile(sub(src, "a.velmorin-tmp"), "the user's own file");
  writeFile(sub(src, "b"), "old", at(1'000));
  writeFile(sub(dst, "b"), "newer b", at(2'000));
  writeFile(sub(src, "b.velmorin-tmp"), "left by a copy back");
  SetFileAttributesW(widePath(sub(src, "b.velmorin-tmp")).c_str(),
                     FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN);
  ASSERT_TRUE(run().has_value());
  EXPECT_EQ(readFile(sub(src, "a.velmorin-tmp")), "the user's own file");
  EXPECT_EQ(readFile(sub(src, "a")), "old");
  EXPECT_TRUE(task.FailedKeys->contains("a"));
  EXPECT_EQ(readFile(sub(src, "b")), "newer b");
  EXPECT_FALSE(exists(sub(src, "b.velmorin-tmp")));
}

// A source that holds names differing only in letter case (a Linux share, a folder marked
// case-sensitive) copied to a Windows folder, where both would be one file: the second name
// fails, in every mode and every run, and a two-way run never copies one back over the
// other. The test step makes the source on the Linux side and names it in
// VELMORIN_CASE_TWINS ("A.txt" holds "upper", "a.txt" "lower").
TEST_F(RunFolderTest, NamesThatDifferOnlyInCaseFromACaseSensitiveSource) {
  const char* twins = std::getenv("VELMORIN_CASE_TWINS");
  if (twins == nullptr || *twins == '\0') GTEST_SKIP() << "VELMORIN_CASE_TWINS is not set";
  task.SourceDir = twins;
  for (const model::CompareMode mode :
       {model::CompareMode::Overwrite, model::CompareMode::TwoWay}) {
    SCOPED_TRACE(model::toText(mode));
    task.Options.Mode = mode;
    task.DoneKeys.reset();
    task.FailedKeys.reset();
    removeTree(widePath(dst));
    for (int round = 0; round < 3; ++round) {
      rec.clear();
      ASSERT_TRUE(run().has_value());
      EXPECT_EQ(task.FailedKeys->at("a.txt"), "目标中已有仅大小写不同的同名文件: a.txt");
      EXPECT_EQ(*task.DoneKeys, model::KeyList{"A.txt"});
      EXPECT_EQ(readFile(sub(dst, "A.txt")), "upper");
      EXPECT_EQ(readFile(sub(task.SourceDir, "A.txt")), "upper");
    }
  }
}

// A source made where Windows' own name rules do not hold (a Linux share, a program writing
// through the long-path prefix) may carry names a copy would make literally: the files at
// such names, and every file below a folder of such a name, fail; the rest is copied.
TEST_F(RunFolderTest, NamesWindowsRefusesFailWithoutTouchingTheTarget) {
  writeFile(sub(src, "ok.txt"), "ok", at(1'000));
  for (const char* bad : {"trail.", "space ", "CON", "nul.txt", "Com1.log"}) {
    writeFile(sub(src, bad), "x", at(1'000));
  }
  writeFile(sub(src, "dir./inner.txt"), "x", at(1'000));
  writeFile(sub(src, "aux/deeper/inner.txt"), "x", at(1'000));
  ASSERT_TRUE(run().has_value());
  EXPECT_EQ(*task.DoneKeys, model::KeyList{"ok.txt"});
  const model::FailureMap want{
      {"trail.", "文件名在 Windows 上无效: trail."},
      {"space ", "文件名在 Windows 上无效: space "},
      {"CON", "文件名在 Windows 上无效: CON"},
      {"nul.txt", "文件名在 Windows 上无效: nul.txt"},
      {"Com1.log", "文件名在 Windows 上无效: Com1.log"},
      {"dir./inner.txt", "文件名在 Windows 上无效: dir."},
      {"aux/deeper/inner.txt", "文件名在 Windows 上无效: aux"},
  };
  EXPECT_EQ(*task.FailedKeys, want);
  // Only the file that could be copied is in the target.
  std::vector<std::string> names;
  WIN32_FIND_DATAW d;
  HANDLE h = FindFirstFileW((widePath(dst) + L"\\*").c_str(), &d);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  do {
    const std::wstring n = d.cFileName;
    if (n != L"." && n != L"..") names.push_back(win::toUtf8(n));
  } while (FindNextFileW(h, &d));
  FindClose(h);
  EXPECT_EQ(names, Strings{"ok.txt"});
}

// Folders are made with every missing parent, below a drive path of any length; a file in
// the way fails naming the folder asked for.
TEST(WindowsPaths, MakeDirs) {
  TempTree tree;
  std::string deep = tree.path("新建");
  for (int i = 0; i < 30; ++i) deep += "\\level-" + std::to_string(i);
  ASSERT_TRUE(makeDirs(deep).has_value());
  EXPECT_TRUE(attributes(deep) & FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_TRUE(makeDirs(deep).has_value());  // already there
  writeFile(tree.path("file"), "x");
  auto st = makeDirs(tree.path("file/sub/more"));
  ASSERT_FALSE(st.has_value());
  EXPECT_EQ(st.error().message(), "mkdir " + tree.path("file\\sub") + ": " + why(Why::NotADir));
}

// Names are ordered by their UTF-8 bytes, as on Linux, not by their UTF-16 units: a letter
// beyond U+FFFF (a surrogate pair in UTF-16) sorts after U+FF21, not before.
TEST(ScanFolderWindows, NamesInUtf8ByteOrder) {
  TempTree tree;
  for (const char* name : {"\U00010400.txt", "\uFF21.txt", "z.txt", "\u00E9.txt"}) {
    writeFile(tree.path(std::string("src/") + name), "x");
  }
  auto scan = ScanFolder(tree.path("src"), nullptr);
  ASSERT_TRUE(scan.has_value()) << scan.error().message();
  Strings keys;
  for (const auto& e : scan->entries) keys.push_back(e.RelPath);
  EXPECT_EQ(keys, (Strings{"z.txt", "\u00E9.txt", "\uFF21.txt", "\U00010400.txt"}));
}

// A name whose UTF-16 units do not pair up (possible on NTFS; Wine cannot make one) keeps
// its lone surrogate as three bytes that are not UTF-8, so a run fails it as a name that is
// not UTF-8 rather than handling it under a replacement character.
TEST(WindowsNames, LoneSurrogatesStayDistinctAndInvalid) {
  EXPECT_EQ(winfs::nameToUtf8(L"a\u00e9\u6587"), "a\u00e9\u6587");
  EXPECT_EQ(winfs::nameToUtf8(L"\xD801\xDC00.txt"), "\U00010400.txt");
  const std::string lone = winfs::nameToUtf8(L"bad\xD800.txt");
  EXPECT_EQ(lone, "bad\xED\xA0\x80.txt");
  EXPECT_FALSE(base::isValidUtf8(lone));
  EXPECT_EQ(winfs::nameToUtf8(L"x\xDC00"), "x\xED\xB0\x80");
  EXPECT_NE(winfs::nameToUtf8(L"\xD800"), winfs::nameToUtf8(L"\xD801"));
}

// Which reparse points count as links. Wine cannot make one (see the tests below), so the
// rule the scan, the target folders and the target lookup share is checked on its own.
TEST(WindowsLinks, OnlyNameSurrogatesAreLinks) {
  constexpr DWORD kReparse = FILE_ATTRIBUTE_REPARSE_POINT;
  EXPECT_TRUE(winfs::isLink(kReparse, IO_REPARSE_TAG_SYMLINK));
  EXPECT_TRUE(winfs::isLink(kReparse | FILE_ATTRIBUTE_DIRECTORY, IO_REPARSE_TAG_MOUNT_POINT));
  EXPECT_FALSE(winfs::isLink(kReparse, IO_REPARSE_TAG_DEDUP));  // a deduplicated file
  EXPECT_FALSE(winfs::isLink(kReparse, 0x9000601AL));           // a cloud placeholder
  EXPECT_FALSE(winfs::isLink(FILE_ATTRIBUTE_NORMAL, IO_REPARSE_TAG_SYMLINK));  // no reparse point
}

// Makes a junction (a mount point reparse point) at link naming the folder target; false
// when the file system cannot hold one.
bool makeJunction(const std::string& link, const std::string& target) {
  const std::wstring l = widePath(link);
  if (!CreateDirectoryW(l.c_str(), nullptr)) return false;
  HANDLE h = CreateFileW(l.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  std::wstring substitute = L"\\??\\" + widePath(target).substr(4);
  const auto subBytes = static_cast<USHORT>(substitute.size() * sizeof(wchar_t));
  std::vector<char> buf(sizeof(DWORD) + 2 * sizeof(USHORT) + 4 * sizeof(USHORT) + subBytes + 4);
  auto* p = buf.data();
  *reinterpret_cast<DWORD*>(p) = IO_REPARSE_TAG_MOUNT_POINT;
  *reinterpret_cast<USHORT*>(p + 4) = static_cast<USHORT>(buf.size() - 8);
  auto* fields = reinterpret_cast<USHORT*>(p + 8);
  fields[0] = 0;             // substitute name offset
  fields[1] = subBytes;      // substitute name length
  fields[2] = subBytes + 2;  // print name offset
  fields[3] = 0;             // print name length
  std::memcpy(p + 16, substitute.data(), subBytes);
  DWORD n = 0;
  const BOOL ok = DeviceIoControl(h, FSCTL_SET_REPARSE_POINT, buf.data(),
                                  static_cast<DWORD>(buf.size()), nullptr, 0, &n, nullptr);
  CloseHandle(h);
  return ok && (attributes(link) & FILE_ATTRIBUTE_REPARSE_POINT);
}

// A junction or a link in the target is never followed: nothing outside the target is
// written, and the scan of a source passes them over.
TEST_F(RunFolderTest, JunctionInTheTargetIsNeverFollowed) {
  writeFile(sub(src, "sub/f.txt"), "source f", at(1'000));
  writeFile(tree.path("outside/keep.txt"), "precious", at(5'000));
  if (!makeJunction(sub(dst, "sub"), tree.path("outside"))) {
    GTEST_SKIP() << "this system cannot make a junction (error " << GetLastError() << ")";
  }
  ASSERT_TRUE(run().has_value());
  EXPECT_EQ(task.FailedKeys->at("sub/f.txt"), texts::LinkInTarget);
  EXPECT_FALSE(exists(tree.path("outside/f.txt")));
  EXPECT_FALSE(exists(tree.path("outside/f.txt.velmorin-tmp")));
  EXPECT_TRUE(attributes(sub(dst, "sub")) & FILE_ATTRIBUTE_REPARSE_POINT);
}

TEST_F(RunFolderTest, SymbolicLinkInTheTargetIsNeverFollowed) {
  task.Options.Mode = model::CompareMode::TwoWay;
  writeFile(sub(src, "f.txt"), "source", at(1'000));
  writeFile(tree.path("outside/f.txt"), "outside, newer", at(9'000));
  // Wine answers success without making anything: the link is looked for afterwards.
  if (!CreateSymbolicLinkW(widePath(sub(dst, "f.txt")).c_str(),
                           widePath(tree.path("outside/f.txt")).c_str(), 0) ||
      attributes(sub(dst, "f.txt")) == INVALID_FILE_ATTRIBUTES) {
    GTEST_SKIP() << "this system cannot make a symbolic link (error " << GetLastError() << ")";
  }
  ASSERT_TRUE(run().has_value());
  EXPECT_EQ(task.FailedKeys->at("f.txt"), texts::LinkInTarget);
  EXPECT_EQ(readFile(sub(src, "f.txt")), "source");
  EXPECT_EQ(readFile(tree.path("outside/f.txt")), "outside, newer");
}

TEST(ScanFolderWindows, JunctionInTheSourceIsPassedOver) {
  TempTree tree;
  writeFile(tree.path("src/a.txt"), "a");
  writeFile(tree.path("elsewhere/b.txt"), "b");
  if (!makeJunction(tree.path("src/j"), tree.path("elsewhere"))) {
    GTEST_SKIP() << "this system cannot make a junction (error " << GetLastError() << ")";
  }
  auto scan = ScanFolder(tree.path("src"), nullptr);
  ASSERT_TRUE(scan.has_value()) << scan.error().message();
  ASSERT_EQ(scan->entries.size(), 1u);
  EXPECT_EQ(scan->entries[0].RelPath, "a.txt");
  EXPECT_TRUE(scan->dirs.empty());
}

// The drive the system runs from, as a root: "C:\\".
std::string systemDriveRoot() {
  wchar_t windows[MAX_PATH];
  const UINT n = GetWindowsDirectoryW(windows, MAX_PATH);
  if (n < 3) return "C:\\";
  return std::string(1, static_cast<char>(windows[0])) + ":\\";
}

// Below a drive root the full path is the root and the key, with no second separator.
TEST(ScanFolderWindows, DriveRootJoinsWithoutASecondSeparator) {
  FolderScan scan;
  scan.root = "D:\\";
  std::string abs;
  scan.absPath(Entry{"d/b.txt", 1, {}}, abs);
  EXPECT_EQ(abs, "D:\\d\\b.txt");
}

// A file is copied into a drive root. (Wine resolves drive letters through its own folder
// of links, so no letter can be made here for a test folder: the system drive serves, with
// a name of the test's own. Its root cannot be the source of a test run under Wine: Wine
// shows the links of its prefix as plain folders, and the walk would go round them.)
TEST_F(RunFilesTest, DriveRootAsTargetFolder) {
  const std::string root = systemDriveRoot();
  const std::string name = "velmorin-root-" + std::to_string(GetCurrentProcessId()) + ".txt";
  const std::string atRoot = root + name;
  HANDLE h = CreateFileW(widePath(atRoot).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) GTEST_SKIP() << "the drive root cannot be written here";
  CloseHandle(h);
  writeFile(tree.path("in/" + name), "into the root", at(1'000));
  task.Items->push_back({tree.path("in/" + name), root, "", false});
  const auto st = run();
  const std::string copied = readFile(atRoot);
  DeleteFileW(widePath(atRoot).c_str());
  ASSERT_TRUE(st.has_value()) << st.error().message();
  EXPECT_TRUE(task.FailedKeys->empty());
  EXPECT_EQ(copied, "into the root");
}

}  // namespace
}  // namespace velmorin::copier
