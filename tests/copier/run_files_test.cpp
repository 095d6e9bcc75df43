#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>

#include "support/fifo.hpp"

#include "copier/copy_file.hpp"
#include "copier/run.hpp"
#include "copier/texts.hpp"
#include "recorder.hpp"
#include "temp_tree.hpp"

namespace velmorin::copier {
namespace {

using namespace testing;
using Strings = std::vector<std::string>;

class RunFilesTest : public ::testing::Test {
 protected:
  TempTree tree;
  RunContext ctx = RunContext::Background().Derive();
  Control ctrl;
  Recorder rec;
  model::Task task;

  void SetUp() override {
    task.ID = "fedcba9876543210";
    task.Type = "files";
    task.Options.Mode = "overwrite";
    task.Items.emplace();
  }

  // Adds an item whose source holds content (nothing when content is null).
  model::FileItem& add(const std::string& srcRel, const char* content, const std::string& dstDir,
                       const std::string& newName = "") {
    const std::string path = tree.path(srcRel);
    if (content) writeFile(path, content, at(1'000));
    task.Items->push_back({path, tree.path(dstDir), newName, false});
    return task.Items->back();
  }

  Status run(NanoClock clock = frozenClock()) {
    return RunFiles(ctx, task, ctrl, rec.emit, rec.onFileDone, rec.onFile, clock);
  }
};

TEST_F(RunFilesTest, CallbackOrderAndBookkeeping) {
  task.Options.Mode = "oneway";
  task.Options.IncludeExt = "txt";
  add("in/report.docx", "docx", "out");
  add("in/missing.txt", nullptr, "out");
  add("in/a.txt", "aaaa", "out/deep/er");
  add("in/b.txt", "bb", "out");
  writeFile(tree.path("out/b.txt"), "newer", at(2'000));
  add("in/c.txt", "ccc", "blocked/sub");
  writeFile(tree.path("blocked"), "a file where a folder belongs");

  ASSERT_TRUE(run().has_value());
  EXPECT_EQ(rec.log, (Strings{
                         "file skipped report.docx 0",
                         "file failed missing.txt 0",
                         "file copied a.txt 4", "emit a.txt 3/5 4/4", "done",
                         "file skipped b.txt 2", "emit b.txt 4/5 4/6", "done",
                         "file failed c.txt 3",
                         "emit  5/5 4/9",
                     }));
  const auto& items = *task.Items;
  EXPECT_TRUE(items[0].Done);
  EXPECT_FALSE(items[1].Done);
  EXPECT_TRUE(items[2].Done);
  EXPECT_TRUE(items[3].Done);
  EXPECT_FALSE(items[4].Done);
  EXPECT_EQ(task.SkippedKeys, (Strings{items[0].SourcePath, items[3].SourcePath}));
  EXPECT_FALSE(task.DoneKeys.has_value());
  EXPECT_EQ(task.FailedKeys->at(items[1].SourcePath),
            "stat " + items[1].SourcePath + ": No such file or directory");
  EXPECT_EQ(task.FailedKeys->at(items[4].SourcePath),
            "mkdir " + tree.path("blocked/sub") + ": Not a directory");
  EXPECT_EQ(readFile(tree.path("out/deep/er/a.txt")), "aaaa");
  EXPECT_EQ(readFile(tree.path("out/b.txt")), "newer");
}

TEST_F(RunFilesTest, EmptyListEmitsOnceWithZeros) {
  task.Items.reset();
  ASSERT_TRUE(run().has_value());
  EXPECT_EQ(rec.log, Strings{"emit  0/0 0/0"});
  EXPECT_TRUE(task.FailedKeys.has_value());
}

TEST_F(RunFilesTest, NewNameNamesTheCopyButNotTheEvent) {
  add("in/a.bin", "a", "out", " \u3000");
  add("in/b.bin", "b", "out", "renamed.bin");
  ASSERT_TRUE(run().has_value());
  EXPECT_EQ(readFile(tree.path("out/a.bin")), "a");
  EXPECT_EQ(readFile(tree.path("out/renamed.bin")), "b");
  ASSERT_EQ(rec.events.size(), 2u);
  EXPECT_EQ(rec.events[1].RelPath, "b.bin");
  EXPECT_EQ(rec.emits[1].CurrentFile, "renamed.bin");
}

TEST_F(RunFilesTest, FilteredItemIsDoneAndCountsInALaterRun) {
  task.Options.IncludeExt = "pdf";
  add("in/report.docx", "12345", "out");
  ASSERT_TRUE(run().has_value());
  EXPECT_EQ(rec.log, (Strings{"file skipped report.docx 0", "emit  1/1 0/0"}));
  rec.clear();
  ASSERT_TRUE(run().has_value());
  EXPECT_EQ(rec.log, Strings{"emit  1/1 5/5"});
  EXPECT_FALSE(fs::exists(tree.path("out/report.docx")));
}

TEST_F(RunFilesTest, EverythingSkippedByDecision) {
  task.Options.Mode = "twoway";
  add("in/a", "aa", "out");
  add("in/b", "bbb", "out");
  writeFile(tree.path("out/a"), "xx", at(1'000));
  writeFile(tree.path("out/b"), "yyy", at(1'000));
  ASSERT_TRUE(run().has_value());
  const auto& last = rec.emits.back();
  EXPECT_EQ(last.FilesDone, last.FilesTotal);
  EXPECT_EQ(last.BytesDone, 0);
  EXPECT_EQ(last.BytesTotal, 5);
}

TEST_F(RunFilesTest, TwowayNewerTargetIsCopiedBackOverTheSource) {
  task.Options.Mode = "twoway";
  auto& item = add("in/f.txt", "old", "out");
  writeFile(tree.path("out/f.txt"), "newer target", at(5'000, 7));
  ASSERT_TRUE(run().has_value());
  EXPECT_EQ(readFile(item.SourcePath), "newer target");
  EXPECT_EQ(mtimeOf(item.SourcePath), at(5'000, 7));
  ASSERT_EQ(rec.events.size(), 1u);
  EXPECT_EQ(rec.events[0].Action, "copied");
  EXPECT_EQ(rec.events[0].Size, 3);
}

TEST_F(RunFilesTest, ResumeAfterPauseMidFileCountsTheFinishedItemsAtOnce) {
  const std::string big = pattern(20 * kChunkSize);
  add("in/big", big.c_str(), "out");
  add("in/small", "s", "out");
  rec.emit = [&, inner = rec.emit](ProgressPayload p) {
    if (p.CurrentFile == "big" && p.BytesDone > 0) ctrl.SetPaused(true);
    inner(std::move(p));
  };
  auto st = run(racingClock());
  ASSERT_FALSE(st.has_value());
  EXPECT_TRUE(st.error().is(errPaused()));
  EXPECT_EQ(readFile(tree.path("out/big")), big);
  EXPECT_TRUE((*task.Items)[0].Done);
  EXPECT_FALSE((*task.Items)[1].Done);

  Control fresh;
  rec.clear();
  ASSERT_TRUE(RunFiles(ctx, task, fresh, rec.emit, rec.onFileDone, rec.onFile, frozenClock()));
  const std::string total = std::to_string(big.size() + 1);
  EXPECT_EQ(rec.log, (Strings{"file copied small 1", "emit small 2/2 " + total + "/" + total,
                              "done", "emit  2/2 " + total + "/" + total}));
}

TEST_F(RunFilesTest, CancelMidFileKeepsTheOldTargetAndRecordsNothing) {
  add("in/big", pattern(20 * kChunkSize).c_str(), "out");
  writeFile(tree.path("out/big"), "old");
  rec.emit = [&, inner = rec.emit](ProgressPayload p) {
    ctx.Cancel();
    inner(std::move(p));
  };
  auto st = run(racingClock());
  ASSERT_FALSE(st.has_value());
  EXPECT_TRUE(st.error().is(Canceled()));
  EXPECT_EQ(readFile(tree.path("out/big")), "old");
  EXPECT_FALSE(fs::exists(tree.path("out/big.velmorin-tmp")));
  EXPECT_TRUE(task.FailedKeys->empty());
  EXPECT_FALSE((*task.Items)[0].Done);
  EXPECT_TRUE(rec.events.empty());
  EXPECT_EQ(rec.emits.back().FilesDone, 0);
}

TEST_F(RunFilesTest, BothFilterListsFailBeforeAnything) {
  task.Options.ExcludeExt = "exe";
  task.Options.IncludeExt = "txt";
  add("in/a.txt", "a", "out");
  auto st = run();
  ASSERT_FALSE(st.has_value());
  EXPECT_EQ(st.error().message(), texts::BothFilterLists);
  EXPECT_FALSE(task.FailedKeys.has_value());
  EXPECT_TRUE(rec.log.empty());
}

// Entries a run must never act on as they read: a FIFO source (which would block the run
// for good), a NUL in a path or name (the system would see only the text before it and
// truncate the file it names), a link as the target. Each fails on its own; the rest copy.
TEST_F(RunFilesTest, HostileEntriesFailAloneAndNeverBlockOrHarm) {
  using namespace std::string_literals;
  const std::string fifo = tree.path("in/pipe");
  fs::create_directories(tree.path("in"));
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  task.Items->push_back({fifo, tree.path("out"), "", false});
  writeFile(tree.path("dir/keep.txt"), "precious keep", at(1'000));
  task.Items->push_back({tree.path("dir/keep.txt") + "\0"s, tree.path("dir"), "", false});
  add("in/a.txt", "a", "dir", "keep.txt\0x"s);
  writeFile(tree.path("outside/victim"), "precious victim", at(9'000));
  add("in/v.txt", "v", "out");
  fs::create_directories(tree.path("out"));
  fs::create_symlink(tree.path("outside/victim"), tree.path("out/v.txt"));
  add("in/ok.txt", "ok", "out");

  Status result;
  ASSERT_TRUE(velmorin::testing::finishesWithin(std::chrono::seconds(10), {fifo},
                                                [&] { result = run(); }))
      << "the run blocked";
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(task.FailedKeys->at(fifo), "不是普通文件: " + fifo);
  EXPECT_EQ(task.FailedKeys->at(tree.path("dir/keep.txt") + "\0"s), "路径包含非法字符");
  EXPECT_EQ(task.FailedKeys->at(tree.path("in/a.txt")), "路径包含非法字符");
  EXPECT_EQ(task.FailedKeys->at(tree.path("in/v.txt")), "目标路径包含符号链接");
  EXPECT_EQ(readFile(tree.path("dir/keep.txt")), "precious keep");
  EXPECT_EQ(readFile(tree.path("outside/victim")), "precious victim");
  EXPECT_TRUE(fs::is_symlink(tree.path("out/v.txt")));
  EXPECT_EQ(readFile(tree.path("out/ok.txt")), "ok");
  EXPECT_TRUE((*task.Items)[4].Done);
  EXPECT_EQ(rec.emits.back().FilesDone, 5);
}

// Two-way with a newer link at the target: the file outside is not pulled over the source.
TEST_F(RunFilesTest, TwowayNeverCopiesBackThroughALink) {
  task.Options.Mode = "twoway";
  add("in/a.txt", "source", "out");
  writeFile(tree.path("outside/a.txt"), "outside, newer", at(9'000));
  fs::create_directories(tree.path("out"));
  fs::create_symlink(tree.path("outside/a.txt"), tree.path("out/a.txt"));
  ASSERT_TRUE(run().has_value());
  EXPECT_EQ(readFile(tree.path("in/a.txt")), "source");
  EXPECT_EQ(task.FailedKeys->at(tree.path("in/a.txt")), "目标路径包含符号链接");
}

}  // namespace
}  // namespace velmorin::copier
