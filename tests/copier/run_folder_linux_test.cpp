// Folder runs on what only Linux has: symbolic links in the target, names that are not
// UTF-8, permission bits.
#include <gtest/gtest.h>

#include "base/utf8.hpp"
#include "copier/texts.hpp"
#include "run_folder_fixture.hpp"

namespace velmorin::copier {
namespace {

using namespace testing;

// A link in the target tree, where a folder or a file is expected, is never followed:
// nothing outside the target is written, nothing outside is copied back over the source.
TEST_F(RunFolderTest, LinksInTheTargetAreNeverFollowed) {
  struct Case {
    const char* name;
    model::CompareMode mode;
    std::string link;    // in the target, relative
    std::string failed;  // the key that fails
  };
  const Case cases[] = {
      {"folder link, overwrite", model::CompareMode::Overwrite, "sub", "sub/f.txt"},
      {"folder link, twoway", model::CompareMode::TwoWay, "sub", "sub/f.txt"},
      {"deeper folder link", model::CompareMode::Overwrite, "sub/deep", "sub/deep/g.txt"},
      {"file link, overwrite", model::CompareMode::Overwrite, "sub/f.txt", "sub/f.txt"},
      {"file link, twoway", model::CompareMode::TwoWay, "sub/f.txt", "sub/f.txt"},
  };
  for (const auto& c : cases) {
    TempTree t;
    task = model::Task{};
    task.ID = "0123456789abcdef";
    task.SourceDir = t.path("src");
    task.TargetDir = t.path("dst");
    task.Options.Mode = c.mode;
    writeFile(t.path("src/sub/f.txt"), "source f", at(1'000));
    writeFile(t.path("src/sub/deep/g.txt"), "source g", at(1'000));
    // Outside the target: newer, so two-way would pull it over the source.
    writeFile(t.path("outside/f.txt"), "precious f", at(5'000));
    writeFile(t.path("outside/g.txt"), "precious g", at(5'000));
    writeFile(t.path("outside/deep/g.txt"), "precious deep g", at(5'000));
    fs::create_directories(fs::path(t.path("dst/" + c.link)).parent_path());
    const std::string linkTarget =
        c.link.ends_with(".txt") ? t.path("outside/f.txt") : t.path("outside");
    fs::create_symlink(linkTarget, t.path("dst/" + c.link));

    rec.clear();
    ASSERT_TRUE(
        RunFolder(ctx, task, ctrl, rec.emit, rec.onFileDone, rec.onFile, frozenClock()).has_value())
        << c.name;
    ASSERT_TRUE(task.FailedKeys->contains(c.failed)) << c.name;
    EXPECT_EQ(task.FailedKeys->at(c.failed), "目标路径包含符号链接") << c.name;
    EXPECT_EQ(readFile(t.path("outside/f.txt")), "precious f") << c.name;
    EXPECT_EQ(readFile(t.path("outside/g.txt")), "precious g") << c.name;
    EXPECT_EQ(readFile(t.path("outside/deep/g.txt")), "precious deep g") << c.name;
    EXPECT_EQ(readFile(t.path("src/sub/f.txt")), "source f") << c.name;
    EXPECT_EQ(readFile(t.path("src/sub/deep/g.txt")), "source g") << c.name;
    EXPECT_TRUE(fs::is_symlink(t.path("dst/" + c.link))) << c.name;
    EXPECT_FALSE(fs::exists(t.path("outside/f.txt.velmorin-tmp"))) << c.name;
  }
}

// A name that is not UTF-8 cannot be recorded as it is: the file fails with its own text,
// under a readable stand-in key, and the others are copied.
TEST_F(RunFolderTest, NameThatIsNotUtf8FailsAndTheOthersAreCopied) {
  writeFile(sub(src, "bad\xff.txt"), "bad");
  writeFile(sub(src, "dir\xfe/inner.txt"), "inner");
  writeFile(sub(src, "good.txt"), "good");
  ASSERT_TRUE(run().has_value());
  EXPECT_EQ(readFile(sub(dst, "good.txt")), "good");
  EXPECT_FALSE(fs::exists(sub(dst, "bad\xff.txt")));
  EXPECT_FALSE(fs::exists(sub(dst, "dir\xfe")));
  EXPECT_EQ(*task.FailedKeys,
            (model::FailureMap{{"bad\uFFFD.txt", "文件名不是有效的 UTF-8"},
                               {"dir\uFFFD/inner.txt", "文件名不是有效的 UTF-8"}}));
  EXPECT_EQ(*task.DoneKeys, model::KeyList{"good.txt"});
  for (const auto& e : rec.events) EXPECT_TRUE(base::isValidUtf8(e.RelPath)) << e.RelPath;
  EXPECT_EQ(rec.filesDone, 3);
}

// A private file copied back in two-way mode stays private; so does the forward copy.
TEST_F(RunFolderTest, TwowayKeepsPermissionBitsBothWays) {
  task.Options.Mode = model::CompareMode::TwoWay;
  writeFile(sub(src, "key"), "secret", at(1'000));
  ::chmod((sub(src, "key")).c_str(), 0700);
  ASSERT_TRUE(run().has_value());
  EXPECT_EQ(fs::status(sub(dst, "key")).permissions(), fs::perms::owner_all);
  writeFile(sub(dst, "key"), "secret, edited", at(2'000));  // edited in place: mode kept
  task.DoneKeys.reset();
  ASSERT_TRUE(run().has_value());
  EXPECT_EQ(readFile(sub(src, "key")), "secret, edited");
  EXPECT_EQ(fs::status(sub(src, "key")).permissions(), fs::perms::owner_all);
}

}  // namespace
}  // namespace velmorin::copier
