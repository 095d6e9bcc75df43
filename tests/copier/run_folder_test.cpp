#include <gtest/gtest.h>

#include "copier/copy_file.hpp"
#include "copier/run.hpp"
#include "copier/texts.hpp"
#include "model/utf8.hpp"
#include "recorder.hpp"
#include "temp_tree.hpp"

namespace velmorin::copier {
namespace {

using namespace testing;
using Strings = std::vector<std::string>;

class RunFolderTest : public ::testing::Test {
 protected:
  TempTree tree;
  RunContext ctx = RunContext::Background().Derive();
  Control ctrl;
  Recorder rec;
  model::Task task;
  std::string src = tree.path("src");
  std::string dst = tree.path("dst");

  void SetUp() override {
    task.ID = "0123456789abcdef";
    task.Type = "folder";
    task.SourceDir = src;
    task.TargetDir = dst;
    task.Options.Mode = "overwrite";
    fs::create_directories(src);
    fs::create_directories(dst);
  }

  Status run(NanoClock clock = frozenClock()) {
    return RunFolder(ctx, task, ctrl, rec.emit, rec.onFileDone, rec.onFile, clock);
  }
};

// Copy, skip, a copy that fails after its bytes were counted, then a copy that drops
// those bytes again: the calls come in the documented order and the task says the same.
TEST_F(RunFolderTest, CallbackOrderAndBookkeeping) {
  task.Options.Mode = "oneway";
  writeFile(src + "/a.txt", "aaaaa", at(1'000));
  writeFile(src + "/b.txt", "bb", at(1'000));
  writeFile(dst + "/b.txt", "newer", at(2'000));
  writeFile(src + "/c.txt", "ccc", at(4'000'000'000));  // newer than the folder below
  writeFile(dst + "/c.txt/inner", "x");  // a non-empty folder holds the name
  writeFile(src + "/d.txt", "d", at(1'000));

  ASSERT_TRUE(run().has_value());
  EXPECT_EQ(rec.log, (Strings{
                         "file copied a.txt 5", "emit a.txt 1/4 5/11", "done",
                         "file skipped b.txt 2", "emit b.txt 2/4 7/11", "done",
                         "file failed c.txt 3", "emit c.txt 2/4 10/11", "done",
                         "file copied d.txt 1", "emit d.txt 3/4 8/11", "done",
                         "emit  3/4 8/11",
                     }));
  EXPECT_EQ(task.DoneKeys, (Strings{"a.txt", "b.txt", "d.txt"}));
  EXPECT_EQ(task.SkippedKeys, Strings{"b.txt"});
  ASSERT_TRUE(task.FailedKeys.has_value());
  ASSERT_EQ(task.FailedKeys->size(), 1u);
  EXPECT_EQ(task.FailedKeys->at("c.txt"),
            "remove dst: remove " + dst + "/c.txt: Directory not empty");
  EXPECT_EQ(rec.events[2].Error, task.FailedKeys->at("c.txt"));
  EXPECT_EQ(rec.events[0].TaskID, task.ID);
  EXPECT_EQ(rec.events[0].Error, "");
  EXPECT_EQ(readFile(dst + "/a.txt"), "aaaaa");
  EXPECT_EQ(mtimeOf(dst + "/a.txt"), at(1'000));
  EXPECT_EQ(readFile(dst + "/b.txt"), "newer");
  EXPECT_FALSE(fs::exists(dst + "/c.txt.velmorin-tmp"));
}

TEST_F(RunFolderTest, EmptySourceEmitsOnceWithZeros) {
  ASSERT_TRUE(run().has_value());
  EXPECT_EQ(rec.log, Strings{"emit  0/0 0/0"});
  EXPECT_TRUE(task.FailedKeys.has_value());
  EXPECT_FALSE(task.DoneKeys.has_value());
}

TEST_F(RunFolderTest, NamesWithSpacesChineseAndLeadingDotsAreCopied) {
  const Strings names{" lead space.txt", ".hidden", "中文 目录/报告.docx", "a/.git/config"};
  for (const auto& n : names) writeFile(src + "/" + n, "content of " + n);
  ASSERT_TRUE(run().has_value());
  for (const auto& n : names) EXPECT_EQ(readFile(dst + "/" + n), "content of " + n) << n;
  EXPECT_EQ(task.DoneKeys->size(), names.size());
}

TEST_F(RunFolderTest, ResumedRunHandlesOnlyWhatIsLeft) {
  writeFile(src + "/a", "1234", at(1'000));
  writeFile(src + "/b", "12", at(1'000));
  task.DoneKeys = Strings{"a", "gone/since"};
  ASSERT_TRUE(run().has_value());
  EXPECT_EQ(rec.log, (Strings{"file copied b 2", "emit b 2/2 6/6", "done", "emit  2/2 6/6"}));
  EXPECT_FALSE(fs::exists(dst + "/a"));  // counted, not copied again
  EXPECT_EQ(task.DoneKeys, (Strings{"a", "gone/since", "b"}));
}

TEST_F(RunFolderTest, LetterCaseMakesANewKey) {
  writeFile(src + "/Readme", "x");
  task.DoneKeys = Strings{"README"};
  ASSERT_TRUE(run().has_value());
  EXPECT_EQ(rec.events.size(), 1u);
}

TEST_F(RunFolderTest, TwowayNewerTargetIsCopiedBackOverTheSource) {
  task.Options.Mode = "twoway";
  writeFile(src + "/f", "old source", at(1'000, 1));
  writeFile(dst + "/f", "newer target", at(1'000, 2));
  ASSERT_TRUE(run().has_value());
  EXPECT_EQ(readFile(src + "/f"), "newer target");
  EXPECT_EQ(mtimeOf(src + "/f"), at(1'000, 2));
  EXPECT_FALSE(fs::exists(src + "/f.velmorin-tmp"));
  ASSERT_EQ(rec.events.size(), 1u);
  EXPECT_EQ(rec.events[0].Action, "copied");
  EXPECT_EQ(rec.events[0].Size, 10);  // the source's size at scan time
}

struct SecondPass {
  const char* name;
  const char* mode;
  const char* action;
};

class RunFolderSecondPass : public RunFolderTest,
                            public ::testing::WithParamInterface<SecondPass> {};

// Every copy carries the source's time, so with fresh progress "oneway" copies again
// while "twoway" finds nothing to do.
TEST_P(RunFolderSecondPass, AfterAFirstCopy) {
  task.Options.Mode = GetParam().mode;
  writeFile(src + "/x/f1", "1");
  writeFile(src + "/f2", "22");
  ASSERT_TRUE(run().has_value());
  model::ResetProgress(task);
  rec.clear();
  ASSERT_TRUE(run().has_value());
  ASSERT_EQ(rec.events.size(), 2u);
  for (const auto& e : rec.events) EXPECT_EQ(e.Action, GetParam().action) << e.RelPath;
  EXPECT_EQ(rec.emits.back().FilesDone, 2);
  EXPECT_EQ(rec.emits.back().BytesDone, 3);
}

INSTANTIATE_TEST_SUITE_P(Modes, RunFolderSecondPass,
                         ::testing::Values(SecondPass{"oneway", "oneway", "copied"},
                                           SecondPass{"twoway", "twoway", "skipped"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RunFolderTest, SourceDeletedAfterTheScanFailsThatFileOnly) {
  writeFile(src + "/a", "a");
  writeFile(src + "/b", "b");
  writeFile(src + "/c", "c");
  rec.onFile = [&, inner = rec.onFile](const FileEvent& e) {
    inner(e);
    if (e.RelPath == "a") fs::remove(src + "/b");
  };
  ASSERT_TRUE(run().has_value());
  EXPECT_EQ(task.FailedKeys->at("b"), "open " + src + "/b: No such file or directory");
  EXPECT_EQ(task.DoneKeys, (Strings{"a", "c"}));
  EXPECT_FALSE(fs::exists(dst + "/b"));
  EXPECT_FALSE(fs::exists(dst + "/b.velmorin-tmp"));
}

TEST_F(RunFolderTest, FailedInAnEarlierRunAndDoneNowStandsInBoth) {
  writeFile(src + "/f", "data");
  writeFile(dst + "/f/inner", "x");
  ASSERT_TRUE(run().has_value());
  ASSERT_TRUE(task.FailedKeys->contains("f"));
  fs::remove_all(dst + "/f");
  ASSERT_TRUE(run().has_value());
  EXPECT_TRUE(task.FailedKeys->contains("f"));
  EXPECT_EQ(task.DoneKeys, Strings{"f"});
  EXPECT_EQ(readFile(dst + "/f"), "data");
}

TEST_F(RunFolderTest, EmptyTargetFolderOfTheFilesNameIsReplaced) {
  writeFile(src + "/f", "data");
  fs::create_directories(dst + "/f");
  ASSERT_TRUE(run().has_value());
  EXPECT_EQ(readFile(dst + "/f"), "data");
}

TEST_F(RunFolderTest, FolderWhoseFilesAreFilteredOutIsStillMade) {
  task.Options.ExcludeExt = "exe";
  writeFile(src + "/tools/setup.EXE", "x");
  ASSERT_TRUE(run().has_value());
  EXPECT_TRUE(fs::is_directory(dst + "/tools"));
  EXPECT_TRUE(fs::is_empty(dst + "/tools"));
  EXPECT_EQ(rec.log, Strings{"emit  0/0 0/0"});
}

TEST_F(RunFolderTest, BothFilterListsFailBeforeAnything) {
  task.Options.ExcludeExt = "exe";
  task.Options.IncludeExt = "txt";
  writeFile(src + "/d/a.txt", "x");
  auto st = run();
  ASSERT_FALSE(st.has_value());
  EXPECT_EQ(st.error().message(), texts::BothFilterLists);
  EXPECT_FALSE(fs::exists(dst + "/d"));
  EXPECT_FALSE(task.FailedKeys.has_value());
}

TEST_F(RunFolderTest, MissingSourceFolderFailsTheScan) {
  task.SourceDir = tree.path("missing");
  auto st = run();
  ASSERT_FALSE(st.has_value());
  EXPECT_EQ(st.error().message(),
            std::string(texts::ScanSource) + "open " + task.SourceDir + ": No such file or directory");
  EXPECT_TRUE(rec.log.empty());
  EXPECT_FALSE(task.FailedKeys.has_value());
}

TEST_F(RunFolderTest, TargetFolderThatCannotBeMadeEndsTheRun) {
  writeFile(src + "/a/sub/f", "x");
  writeFile(dst + "/a", "a file where a folder belongs");
  auto st = run();
  ASSERT_FALSE(st.has_value());
  EXPECT_EQ(st.error().message(), "创建目录 a: mkdir " + dst + "/a: Not a directory");
  EXPECT_TRUE(rec.log.empty());
}

TEST_F(RunFolderTest, PausedBeforeTheFoldersStopsAtOnce) {
  writeFile(src + "/a/f", "x");
  ctrl.SetPaused(true);
  auto st = run();
  ASSERT_FALSE(st.has_value());
  EXPECT_TRUE(st.error().is(errPaused()));
  EXPECT_FALSE(fs::exists(dst + "/a"));
  EXPECT_TRUE(rec.log.empty());
}

TEST_F(RunFolderTest, PauseMidLargeFileFinishesItAndStopsBeforeTheNext) {
  const std::string big = pattern(40 * kChunkSize);
  writeFile(src + "/big", big);
  writeFile(src + "/next", "n");
  rec.emit = [&, inner = rec.emit](ProgressPayload p) {
    if (p.CurrentFile == "big" && p.BytesDone > 0 && p.BytesDone < 10 * int64_t{kChunkSize})
      ctrl.SetPaused(true);
    inner(std::move(p));
  };
  auto st = run(racingClock());
  ASSERT_FALSE(st.has_value());
  EXPECT_TRUE(st.error().is(errPaused()));
  EXPECT_EQ(readFile(dst + "/big"), big);
  EXPECT_FALSE(fs::exists(dst + "/next"));
  EXPECT_EQ(task.DoneKeys, Strings{"big"});
  EXPECT_EQ(rec.filesDone, 1);
  EXPECT_EQ(rec.emits.back().CurrentFile, "big");  // no final emission
}

TEST_F(RunFolderTest, CancelMidLargeFileLeavesNoTraceAndKeepsTheOldTarget) {
  writeFile(src + "/big", pattern(40 * kChunkSize));
  writeFile(dst + "/big", "old content");
  int64_t seen = 0;
  rec.emit = [&, inner = rec.emit](ProgressPayload p) {
    seen = p.BytesDone;
    ctx.Cancel();
    inner(std::move(p));
  };
  auto st = run(racingClock());
  ASSERT_FALSE(st.has_value());
  EXPECT_TRUE(st.error().is(Canceled()));
  EXPECT_EQ(seen, int64_t{kChunkSize});  // stopped at the chunk after the cancel
  EXPECT_EQ(readFile(dst + "/big"), "old content");
  EXPECT_FALSE(fs::exists(dst + "/big.velmorin-tmp"));
  EXPECT_TRUE(rec.events.empty());
  EXPECT_TRUE(task.FailedKeys->empty());
  EXPECT_FALSE(task.DoneKeys.has_value());
}

// A link in the target tree, where a folder or a file is expected, is never followed:
// nothing outside the target is written, nothing outside is copied back over the source.
TEST_F(RunFolderTest, LinksInTheTargetAreNeverFollowed) {
  struct Case {
    const char* name;
    std::string mode;
    std::string link;    // in the target, relative
    std::string failed;  // the key that fails
  };
  const Case cases[] = {
      {"folder link, overwrite", "overwrite", "sub", "sub/f.txt"},
      {"folder link, twoway", "twoway", "sub", "sub/f.txt"},
      {"deeper folder link", "overwrite", "sub/deep", "sub/deep/g.txt"},
      {"file link, overwrite", "overwrite", "sub/f.txt", "sub/f.txt"},
      {"file link, twoway", "twoway", "sub/f.txt", "sub/f.txt"},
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
    ASSERT_TRUE(RunFolder(ctx, task, ctrl, rec.emit, rec.onFileDone, rec.onFile, frozenClock())
                    .has_value())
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
  writeFile(src + "/bad\xff.txt", "bad");
  writeFile(src + "/dir\xfe/inner.txt", "inner");
  writeFile(src + "/good.txt", "good");
  ASSERT_TRUE(run().has_value());
  EXPECT_EQ(readFile(dst + "/good.txt"), "good");
  EXPECT_FALSE(fs::exists(dst + "/bad\xff.txt"));
  EXPECT_FALSE(fs::exists(dst + "/dir\xfe"));
  EXPECT_EQ(*task.FailedKeys, (model::FailureMap{{"bad\uFFFD.txt", "文件名不是有效的 UTF-8"},
                                                  {"dir\uFFFD/inner.txt", "文件名不是有效的 UTF-8"}}));
  EXPECT_EQ(*task.DoneKeys, model::KeyList{"good.txt"});
  for (const auto& e : rec.events) EXPECT_TRUE(model::isValidUtf8(e.RelPath)) << e.RelPath;
  EXPECT_EQ(rec.filesDone, 3);
}

// A private file copied back in two-way mode stays private; so does the forward copy.
TEST_F(RunFolderTest, TwowayKeepsPermissionBitsBothWays) {
  task.Options.Mode = "twoway";
  writeFile(src + "/key", "secret", at(1'000));
  ::chmod((src + "/key").c_str(), 0700);
  ASSERT_TRUE(run().has_value());
  EXPECT_EQ(fs::status(dst + "/key").permissions(), fs::perms::owner_all);
  writeFile(dst + "/key", "secret, edited", at(2'000));  // edited in place: mode kept
  task.DoneKeys.reset();
  ASSERT_TRUE(run().has_value());
  EXPECT_EQ(readFile(src + "/key"), "secret, edited");
  EXPECT_EQ(fs::status(src + "/key").permissions(), fs::perms::owner_all);
}

}  // namespace
}  // namespace velmorin::copier
