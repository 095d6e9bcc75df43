// Copies that share folders with other writers: a temporary belongs to the copy that made
// it, a leftover is cleared only when no one holds it, sources are read through the folders
// the scan saw, and names that fold alike never land on one file.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "copier/fs.hpp"
#include "copier/run.hpp"
#include "copier/temp_file.hpp"
#include "recorder.hpp"
#include "run_files_fixture.hpp"
#include "run_folder_fixture.hpp"
#include "temp_tree.hpp"

namespace velmorin::copier::testing {
namespace {

// An open file held under the lock a copy holds its temporary with.
struct Holder {
  int fd;
  explicit Holder(const std::string& path) : fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) ADD_FAILURE() << "cannot hold " << path;
  }
  ~Holder() { ::close(fd); }
};

std::string actionOf(const Recorder& rec, const std::string& rel) {
  for (const auto& e : rec.events) {
    if (e.RelPath == rel)
      return std::string(model::toText(e.Action)) + (e.Error.empty() ? "" : ": " + e.Error);
  }
  return "none";
}

// What an interrupted copy leaves in a folder that later becomes a source: every file beside
// a temporary named after it. The temporaries are never copied, and no copy of one file
// takes the other's temporary for its own.
TEST_F(RunFolderTest, FilesBesideTemporariesNamedAfterThemArriveWhole) {
  constexpr int kPairs = 3000;
  for (int k = 0; k < kPairs; ++k) {
    const std::string name = "f" + std::to_string(k);
    writeFile(src + "/" + name, "file " + name, at(1'000));
    writeFile(src + "/" + name + std::string(TmpSuffix), "temporary of " + name, at(1'000));
  }
  for (int round = 0; round < 3; ++round) {
    fs::remove_all(dst);
    task.DoneKeys.reset();
    ASSERT_TRUE(run().has_value());
    ASSERT_EQ(task.DoneKeys->size(), size_t(kPairs)) << "round " << round;
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(dst)) {
      const std::string name = entry.path().filename().string();
      ASSERT_FALSE(isTempName(name)) << name;
      ASSERT_EQ(readFile(entry.path().string()), "file " + name) << name;
      ++files;
    }
    EXPECT_EQ(files, size_t(kPairs));
  }
}

TEST_F(RunFolderTest, ATemporaryAnotherWriterHoldsIsLeftAloneAndItsFileFails) {
  writeFile(src + "/a.txt", "a", at(1'000));
  writeFile(src + "/b.txt", "b", at(1'000));
  writeFile(dst + "/a.txt.velmorin-tmp", "someone else's copy in progress");
  writeFile(dst + "/b.txt.velmorin-tmp", "left by a crash");
  Holder holder(dst + "/a.txt.velmorin-tmp");

  ASSERT_TRUE(run().has_value());
  EXPECT_EQ(actionOf(rec, "a.txt"), "failed: 目标文件正在被另一个任务写入");
  EXPECT_EQ(readFile(dst + "/a.txt.velmorin-tmp"), "someone else's copy in progress");
  EXPECT_FALSE(fs::exists(dst + "/a.txt"));
  // An unheld leftover is removed and the copy goes on.
  EXPECT_EQ(actionOf(rec, "b.txt"), "copied");
  EXPECT_EQ(readFile(dst + "/b.txt"), "b");
  EXPECT_FALSE(fs::exists(dst + "/b.txt.velmorin-tmp"));
  EXPECT_EQ(task.DoneKeys, (Strings{"b.txt"}));
}

// A copy back writes its temporary into the source folder, which is the user's: a file of
// theirs under that name stays, and only a marked leftover of an earlier copy back goes.
TEST_F(RunFolderTest, CopyBackLeavesTheUsersOwnFileUnderTheTemporarysName) {
  task.Options.Mode = model::CompareMode::TwoWay;
  writeFile(src + "/a", "old", at(1'000));
  writeFile(dst + "/a", "newer", at(2'000));
  writeFile(src + "/a.velmorin-tmp", "the user's own file");
  writeFile(src + "/b", "old", at(1'000));
  writeFile(dst + "/b", "newer b", at(2'000));
  writeFile(src + "/b.velmorin-tmp", "left by a copy back");
  ::chmod((src + "/b.velmorin-tmp").c_str(), 0200);

  ASSERT_TRUE(run().has_value());
  EXPECT_EQ(readFile(src + "/a.velmorin-tmp"), "the user's own file");
  EXPECT_EQ(readFile(src + "/a"), "old");
  EXPECT_NE(actionOf(rec, "a").find("failed"), std::string::npos);
  EXPECT_EQ(readFile(src + "/b"), "newer b");
  EXPECT_FALSE(fs::exists(src + "/b.velmorin-tmp"));
  EXPECT_FALSE(fs::exists(dst + "/a.velmorin-tmp"));
}

// A source folder replaced by a link after the scan: nothing from outside the source
// arrives in the target, and a copy back writes nothing outside the source.
TEST_F(RunFolderTest, SourceFolderSwappedForALinkAfterTheScanLeadsNowhere) {
  for (const model::CompareMode mode :
       {model::CompareMode::Overwrite, model::CompareMode::TwoWay}) {
    SCOPED_TRACE(model::toText(mode));
    fs::remove_all(src);
    fs::remove_all(dst);
    fs::remove_all(tree.path("outside"));
    task.Options.Mode = mode;
    task.DoneKeys.reset();
    task.FailedKeys.reset();
    rec.clear();
    const std::string secret = "-----BEGIN OPENSSH PRIVATE KEY----- outside";
    writeFile(tree.path("outside/id_rsa"), secret, at(1'000));
    // Large enough to be copied on the run's own thread, so its event comes before the run
    // opens the next file's folder.
    writeFile(src + "/a.bin", pattern(1 << 20, 'a'), at(1'000));
    writeFile(src + "/sub/id_rsa", "mine", at(1'000));
    writeFile(dst + "/sub/id_rsa", "target's newer", at(5'000));
    const FileFunc onFile = [&](const FileEvent& e) {
      if (e.RelPath == "a.bin") {
        fs::rename(src + "/sub", tree.path("moved"));
        fs::create_directory_symlink(tree.path("outside"), src + "/sub");
      }
      rec.onFile(e);
    };
    ASSERT_TRUE(RunFolder(ctx, task, ctrl, rec.emit, rec.onFileDone, onFile, frozenClock()));
    EXPECT_EQ(actionOf(rec, "sub/id_rsa"), "failed: 源文件在复制过程中被修改");
    EXPECT_EQ(readFile(dst + "/sub/id_rsa"), "target's newer");
    EXPECT_EQ(readFile(tree.path("outside/id_rsa")), secret);
    EXPECT_FALSE(fs::exists(tree.path("outside/id_rsa.velmorin-tmp")));
    fs::remove(src + "/sub");
    fs::remove_all(tree.path("moved"));
  }
}

TEST_F(RunFolderTest, ASourceThatIsNoLongerTheScannedSizeFails) {
  writeFile(src + "/a.bin", pattern(1 << 20, 'a'), at(1'000));
  writeFile(src + "/b.txt", "short", at(1'000));
  const FileFunc onFile = [&](const FileEvent& e) {
    if (e.RelPath == "a.bin") writeFile(src + "/b.txt", "grown since the scan", at(1'000));
    rec.onFile(e);
  };
  ASSERT_TRUE(RunFolder(ctx, task, ctrl, rec.emit, rec.onFileDone, onFile, frozenClock()));
  EXPECT_EQ(actionOf(rec, "b.txt"), "failed: 源文件在复制过程中被修改");
  EXPECT_FALSE(fs::exists(dst + "/b.txt"));
}

// On a target that folds letter case, "A.txt" and "a.txt" would be one file: the second
// fails, in every mode, and a two-way run never copies one back over the other.
TEST_F(RunFolderTest, NamesThatFoldAlikeOnACaseFoldingTarget) {
  for (const model::CompareMode mode :
       {model::CompareMode::Overwrite, model::CompareMode::TwoWay}) {
    SCOPED_TRACE(model::toText(mode));
    fs::remove_all(dst);
    task.Options.Mode = mode;
    task.DoneKeys.reset();
    task.FailedKeys.reset();
    rec.clear();
    writeFile(src + "/A.txt", "upper", at(1'000));
    writeFile(src + "/a.txt", "lower", at(2'000));
    writeFile(src + "/Dir/x", "x in Dir", at(1'000));
    writeFile(src + "/dir/X", "X in dir", at(1'000));
    writeFile(src + "/dir/y", "y", at(1'000));
    writeFile(src + "/Ärger", "umlaut", at(1'000));
    writeFile(src + "/äRGER", "umlaut folded", at(1'000));
    RunSeams seams{frozenClock(), true};
    ASSERT_TRUE(RunFolder(ctx, task, ctrl, rec.emit, rec.onFileDone, rec.onFile, seams));
    EXPECT_EQ(actionOf(rec, "a.txt"), "failed: 目标中已有仅大小写不同的同名文件: a.txt");
    EXPECT_EQ(actionOf(rec, "dir/X"), "failed: 目标中已有仅大小写不同的同名文件: dir/X");
    EXPECT_EQ(actionOf(rec, "äRGER"), "failed: 目标中已有仅大小写不同的同名文件: äRGER");
    EXPECT_EQ(task.DoneKeys, (Strings{"A.txt", "Dir/x", "dir/y", "Ärger"}));
    EXPECT_EQ(readFile(src + "/A.txt"), "upper");
    EXPECT_EQ(readFile(src + "/a.txt"), "lower");
  }
  // A target that does not fold keeps both.
  fs::remove_all(dst);
  task.DoneKeys.reset();
  RunSeams seams{frozenClock(), false};
  ASSERT_TRUE(RunFolder(ctx, task, ctrl, rec.emit, rec.onFileDone, rec.onFile, seams));
  EXPECT_EQ(task.DoneKeys->size(), 7u);
}

TEST(FoldsCase, ACaseSensitiveFolderDoesNotFoldAndKeepsNoProbe) {
  TempTree tree;
  fs::create_directories(tree.path("t"));
  const int dir = ::open(tree.path("t").c_str(), O_RDONLY | O_DIRECTORY);
  EXPECT_FALSE(foldsCase(dir, tree.path("t")));
  ::close(dir);
  EXPECT_TRUE(fs::is_empty(tree.path("t")));
}

// A stop under a run (a power cut) may leave a recorded target empty: the next run of the
// task stored "interrupted" compares each recorded target with its source and copies again
// what differs; a plain resume trusts the record.
TEST_F(RunFolderTest, AfterAStopUnderTheRunRecordedTargetsAreCheckedAgain) {
  writeFile(src + "/a.txt", "aaaa", at(1'000));
  writeFile(src + "/b.txt", "bbbb", at(1'000));
  writeFile(src + "/c.txt", "cccc", at(1'000));
  ASSERT_TRUE(run().has_value());
  ASSERT_EQ(task.DoneKeys, (Strings{"a.txt", "b.txt", "c.txt"}));
  writeFile(dst + "/b.txt", "", at(1'000));
  fs::remove(dst + "/c.txt");

  rec.clear();
  ASSERT_TRUE(run().has_value());
  EXPECT_TRUE(rec.events.empty());
  EXPECT_EQ(readFile(dst + "/b.txt"), "");

  ctrl.recheckDone = true;
  ASSERT_TRUE(run().has_value());
  EXPECT_EQ(readFile(dst + "/b.txt"), "bbbb");
  EXPECT_EQ(readFile(dst + "/c.txt"), "cccc");
  EXPECT_EQ(actionOf(rec, "a.txt"), "none");
  EXPECT_EQ(actionOf(rec, "b.txt"), "copied");
  // Recorded once, counted once.
  EXPECT_EQ(task.DoneKeys, (Strings{"a.txt", "b.txt", "c.txt"}));
  EXPECT_EQ(rec.emits.back().FilesDone, 3);
  EXPECT_EQ(rec.emits.back().BytesDone, 12);
}

// A stored list naming a file and a file named like its temporary (made before such names
// were refused): the second is never copied, so the first arrives whole.
TEST_F(RunFilesTest, AnEntryNamedLikeATemporaryFailsAndTheFileBesideItArrives) {
  add("in/x", "x itself", "out");
  add("in/x.velmorin-tmp", "not a temporary", "out");
  add("in/y", "y", "out", "z.velmorin-tmp");
  ASSERT_TRUE(run().has_value());
  EXPECT_EQ(readFile(tree.path("out/x")), "x itself");
  EXPECT_FALSE(fs::exists(tree.path("out/x.velmorin-tmp")));
  EXPECT_FALSE(fs::exists(tree.path("out/z.velmorin-tmp")));
  EXPECT_EQ(task.FailedKeys->at(tree.path("in/x.velmorin-tmp")), "文件名不能以 .velmorin-tmp 结尾");
  EXPECT_EQ(task.FailedKeys->at(tree.path("in/y")), "文件名不能以 .velmorin-tmp 结尾");
  EXPECT_TRUE((*task.Items)[0].Done);
  EXPECT_FALSE((*task.Items)[1].Done);
}

TEST_F(RunFilesTest, AfterAStopUnderTheRunDoneEntriesAreCheckedAgain) {
  add("in/a", "aaaa", "out");
  add("in/b", "bbbb", "out");
  ASSERT_TRUE(run().has_value());
  writeFile(tree.path("out/b"), "", at(1'000));  // what a power cut may leave
  rec.clear();
  ASSERT_TRUE(run().has_value());
  EXPECT_EQ(readFile(tree.path("out/b")), "");

  ctrl.recheckDone = true;
  ASSERT_TRUE(run().has_value());
  EXPECT_EQ(readFile(tree.path("out/b")), "bbbb");
  ASSERT_EQ(rec.events.size(), 1u);
  EXPECT_EQ(rec.events[0].RelPath, "b");
  EXPECT_EQ(rec.events[0].Action, model::FileAction::Copied);
  EXPECT_EQ(rec.emits.back().FilesDone, 2);
  EXPECT_EQ(rec.emits.back().BytesDone, 8);
}

}  // namespace
}  // namespace velmorin::copier::testing
