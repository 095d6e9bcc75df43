/*
 * Runs whole file lists through RunFiles on real files in a fresh folder, then compares the
 * recorded callbacks, the task's bookkeeping and the disk. Each test first sets options and adds
 * items, then calls run(), which updates the task in place, so a second run() on the same task
 * acts as a resumed one. The frozen clock keeps the callback log predictable, while the racing
 * clock brings an emission at every chunk, which lets a test pause or cancel in the middle of a
 * file.
 */
#include <gtest/gtest.h>

#include "copier/copy_file.hpp"
#include "copier/run.hpp"
#include "copier/texts.hpp"
#include "run_files_fixture.hpp"

namespace velmorin::copier {
namespace {

using namespace testing;

// One item for each outcome: filtered out, missing, copied, skipped because the target is newer,
// and failed on its folder. Filtered and failed items count as handled without an emission of
// their own, so the first emission already reads 3/5. The byte total grows as items are reached:
// 4, then 6, then 9. Skipped b.txt adds its 2 bytes to the total but not to the bytes done.
TEST_F(RunFilesTest, CallbackOrderAndBookkeeping) {
  task.Options.Mode = model::CompareMode::OneWay;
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
                         "file copied a.txt 4",
                         "emit a.txt 3/5 4/4",
                         "done",
                         "file skipped b.txt 2",
                         "emit b.txt 4/5 4/6",
                         "done",
                         "file failed c.txt 3",
                         "emit  5/5 4/9",
                     }));
  const auto& items = *task.Items;
  EXPECT_TRUE(items[0].Done);
  EXPECT_FALSE(items[1].Done);
  EXPECT_TRUE(items[2].Done);
  EXPECT_TRUE(items[3].Done);
  EXPECT_FALSE(items[4].Done);
  // Both kinds of skip land here, by filter and by comparison, under the full source path. A
  // finished item is marked by its own Done flag, so DoneKeys stays unset in this kind of run.
  EXPECT_EQ(task.SkippedKeys, (Strings{items[0].SourcePath, items[3].SourcePath}));
  EXPECT_FALSE(task.DoneKeys.has_value());
  EXPECT_EQ(task.FailedKeys->at(items[1].SourcePath),
            "stat " + items[1].SourcePath + ": " + why(Why::NoFile));
  EXPECT_EQ(task.FailedKeys->at(items[4].SourcePath),
            "mkdir " + tree.path("blocked/sub") + ": " + why(Why::NotADir));
  EXPECT_EQ(readFile(tree.path("out/deep/er/a.txt")), "aaaa");
  EXPECT_EQ(readFile(tree.path("out/b.txt")), "newer");
}

// A task without a list runs like an empty one. FailedKeys exists afterwards even though nothing
// failed, which tells a run that started from one refused at the outset.
TEST_F(RunFilesTest, EmptyListEmitsOnceWithZeros) {
  task.Items.reset();
  ASSERT_TRUE(run().has_value());
  EXPECT_EQ(rec.log, Strings{"emit  0/0 0/0"});
  EXPECT_TRUE(task.FailedKeys.has_value());
}

TEST_F(RunFilesTest, NewNameNamesTheCopyButNotTheEvent) {
  // A name made only of blanks, here a space and an ideographic space, counts as no new name, and
  // the copy keeps the source's name.
  add("in/a.bin", "a", "out", " \u3000");
  add("in/b.bin", "b", "out", "renamed.bin");
  ASSERT_TRUE(run().has_value());
  EXPECT_EQ(readFile(tree.path("out/a.bin")), "a");
  EXPECT_EQ(readFile(tree.path("out/renamed.bin")), "b");
  ASSERT_EQ(rec.events.size(), 2u);
  EXPECT_EQ(rec.events[1].RelPath, "b.bin");
  EXPECT_EQ(rec.emits[1].CurrentFile, "renamed.bin");
}

// The run that filters the item out reports 0 bytes for it. The next run finds it done and counts
// its full 5 bytes on both sides, with no event.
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

TEST_F(RunFilesTest, ItemsTheFilterLeavesOutAreCountedInEachRun) {
  // The list may be separated by an ideographic comma, and letter case does not matter: b.PDF
  // passes.
  task.Options.IncludeExt = "jpg、pdf";
  add("in/a.jpg", "j", "out");
  add("in/b.PDF", "p", "out");
  add("in/c.txt", "t", "out");
  task.FilteredOut = 5;  // from an earlier run
  ASSERT_TRUE(run().has_value());
  EXPECT_EQ(task.FilteredOut, 1);
  EXPECT_EQ(readFile(tree.path("out/a.jpg")), "j");
  EXPECT_EQ(readFile(tree.path("out/b.PDF")), "p");
  EXPECT_FALSE(fs::exists(tree.path("out/c.txt")));
  // A later run finds every item done: nothing is left out this time.
  ASSERT_TRUE(run().has_value());
  EXPECT_EQ(task.FilteredOut, 0);
}

// Equal size and time are enough for two-way to skip, though the contents differ. The total still
// takes in both sources, 2 + 3 bytes.
TEST_F(RunFilesTest, EverythingSkippedByDecision) {
  task.Options.Mode = model::CompareMode::TwoWay;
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
  task.Options.Mode = model::CompareMode::TwoWay;
  // The reference points into task.Items, so another add() could leave it dangling.
  auto& item = add("in/f.txt", "old", "out");
  writeFile(tree.path("out/f.txt"), "newer target", at(5'000, 7 * kTimeStep));
  ASSERT_TRUE(run().has_value());
  EXPECT_EQ(readFile(item.SourcePath), "newer target");
  EXPECT_EQ(mtimeOf(item.SourcePath), at(5'000, 7 * kTimeStep));
  ASSERT_EQ(rec.events.size(), 1u);
  EXPECT_EQ(rec.events[0].Action, model::FileAction::Copied);
  // The event carries the source's size from before the copy back, 3 for "old", not the 12 bytes
  // it holds now.
  EXPECT_EQ(rec.events[0].Size, 3);
}

TEST_F(RunFilesTest, ResumeAfterPauseMidFileCountsTheFinishedItemsAtOnce) {
  const std::string big = pattern(20 * kChunkSize);
  add("in/big", big.c_str(), "out");
  add("in/small", "s", "out");
  // inner is a copy of the recorder's own callback, taken before the assignment replaces it, so
  // the log is still written. The progress is looked at before inner moves it away.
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

  // ctrl is still paused, so the second run needs its own control. The finished item's bytes count
  // from the start, which is why the first emission is already complete.
  Control fresh;
  rec.clear();
  ASSERT_TRUE(RunFiles(ctx, task, fresh, rec.emit, rec.onFileDone, rec.onFile, frozenClock()));
  const std::string total = std::to_string(big.size() + 1);
  EXPECT_EQ(rec.log, (Strings{"file copied small 1", "emit small 2/2 " + total + "/" + total,
                              "done", "emit  2/2 " + total + "/" + total}));
}

// Unlike a pause, a cancel gives up the file under way: the old target stays, the temporary is
// gone, and the item is neither done nor failed, so a later run takes it up again.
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
  // The options are checked before the task is touched: FailedKeys is not even created, and there
  // is no final emission.
  EXPECT_FALSE(task.FailedKeys.has_value());
  EXPECT_TRUE(rec.log.empty());
}

}  // namespace
}  // namespace velmorin::copier
