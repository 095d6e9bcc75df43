#include "copier/scan.hpp"

#include <gtest/gtest.h>

#include "temp_tree.hpp"

namespace velmorin::copier {
namespace {

using namespace testing;

std::vector<std::string> keys(const FolderScan& s) {
  std::vector<std::string> out;
  for (const auto& e : s.entries) out.push_back(e.RelPath);
  return out;
}

TEST(ScanFolder, DepthFirstInByteOrderWithoutFollowingLinks) {
  TempTree tree;
  const std::string src = tree.path("src");
  // Upper case sorts first. On Windows a name differing only in letter case is the same file.
  const std::string upper = kSep == '/' ? "B.txt" : "C.txt";
  for (const std::string& rel :
       {std::string("b.txt"), std::string("a/z.txt"), std::string("a/b/c.txt"), upper,
        std::string("a b.txt"), std::string(".hidden"), std::string("中文/文件.txt"),
        std::string("a.d/x"), std::string("empty/")}) {
    std::string r = rel;
    if (r.back() == '/') {
      fs::create_directories(sub(src, r));
    } else {
      writeFile(sub(src, r), r);
    }
  }
#ifndef _WIN32
  fs::create_symlink(sub(src, "b.txt"), sub(src, "link.txt"));
  fs::create_directory_symlink(sub(src, "a"), sub(src, "linkdir"));
#endif

  auto scan = ScanFolder(src, nullptr);
  ASSERT_TRUE(scan.has_value()) << scan.error().message();
  // "a" sorts before "a b.txt", and its contents come right after it.
  EXPECT_EQ(keys(*scan), (std::vector<std::string>{".hidden", upper, "a/b/c.txt", "a/z.txt",
                                                   "a b.txt", "a.d/x", "b.txt", "中文/文件.txt"}));
  EXPECT_EQ(scan->dirs, (std::vector<std::string>{"a", "a/b", "a.d", "empty", "中文"}));
  const Entry& e = scan->entries[2];
  EXPECT_EQ(e.Size, 9);
  std::string abs;
  scan->absPath(e, abs);
  EXPECT_EQ(abs, sub(src, "a/b/c.txt"));
  EXPECT_EQ(e.ModTime, mtimeOf(abs));
}

TEST(ScanFolder, RootWithTrailingSeparatorGivesTheSameKeys) {
  TempTree tree;
  writeFile(tree.path("src/d/f"), "x");
  auto scan = ScanFolder(tree.path("src/"), nullptr);
  ASSERT_TRUE(scan.has_value());
  EXPECT_EQ(keys(*scan), std::vector<std::string>{"d/f"});
  std::string abs;
  scan->absPath(scan->entries[0], abs);
  EXPECT_EQ(abs, tree.path("src/d/f"));
}

TEST(ScanFolder, FilterLeavesFilesOutButListsEveryFolder) {
  TempTree tree;
  writeFile(tree.path("src/keep.txt"), "x");
  writeFile(tree.path("src/only/drop.exe"), "x");
  auto f = ParseFilter("", "exe");
  ASSERT_TRUE(f.has_value());
  auto scan = ScanFolder(tree.path("src"), &*f);
  ASSERT_TRUE(scan.has_value());
  EXPECT_EQ(keys(*scan), std::vector<std::string>{"keep.txt"});
  EXPECT_EQ(scan->dirs, std::vector<std::string>{"only"});
}

TEST(ScanFolder, MissingRootIsAnError) {
  TempTree tree;
  auto scan = ScanFolder(tree.path("nope"), nullptr);
  ASSERT_FALSE(scan.has_value());
  EXPECT_EQ(scan.error().message(), "open " + tree.path("nope") + ": " + why(Why::NoFile));
}

#ifndef _WIN32
TEST(ScanFolder, UnreadableSubfolderStopsTheWalk) {
  TempTree tree;
  writeFile(tree.path("src/a.txt"), "x");
  writeFile(tree.path("src/locked/b.txt"), "x");
  fs::permissions(tree.path("src/locked"), fs::perms::none);
  Result<FolderScan> scan = fail("not run");
  const bool ran = withoutPermissionOverride([&] { scan = ScanFolder(tree.path("src"), nullptr); });
  if (!ran) GTEST_SKIP() << "cannot give up the right to ignore permission bits here";
  ASSERT_FALSE(scan.has_value());
  EXPECT_EQ(scan.error().message(),
            "open " + tree.path("src/locked") + ": 拒绝访问 (Permission denied)");
}
#endif

}  // namespace
}  // namespace velmorin::copier
