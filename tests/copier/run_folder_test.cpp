/*
 * Runs RunFolder over real source and target folders and compares the callback log, the task's key
 * lists and the files left behind. Keys are paths relative to the source folder. A run scans the
 * source, makes the target folders, then handles the files, and the tests fail or stop it at each
 * of these stages to see what has been recorded by then. Running again on the same task resumes
 * it, unless the test clears its progress first.
 */
#include <gtest/gtest.h>

#include "copier/copy_file.hpp"
#include "copier/run.hpp"
#include "copier/texts.hpp"
#include "run_folder_fixture.hpp"

namespace velmorin::copier {
namespace {

using namespace testing;

// Copy, skip, a copy that fails after its bytes were counted, then a copy that drops
// those bytes again: the calls come in the documented order and the task says the same.
TEST_F(RunFolderTest, CallbackOrderAndBookkeeping) {
  task.Options.Mode = model::CompareMode::OneWay;
  writeFile(sub(src, "a.txt"), "aaaaa", at(1'000));
  writeFile(sub(src, "b.txt"), "bb", at(1'000));
  writeFile(sub(dst, "b.txt"), "newer", at(2'000));
  writeFile(sub(src, "c.txt"), "ccc", at(4'000'000'000));  // newer than the folder below
  writeFile(sub(dst, "c.txt/inner"), "x");                 // a non-empty folder holds the name
  writeFile(sub(src, "d.txt"), "d", at(1'000));

  ASSERT_TRUE(run().has_value());
  // The scan fixes the totals, 4 files and 5 + 2 + 3 + 1 = 11 bytes, before the first copy. A
  // skipped file's bytes count as done here, 5 + 2 = 7. The failed c.txt raises that to 10 while
  // the file count stays at 2; its 3 bytes are then taken back, so d.txt ends at 7 + 1 = 8. "done"
  // follows a failure too.
  EXPECT_EQ(rec.log, (Strings{
                         "file copied a.txt 5",
                         "emit a.txt 1/4 5/11",
                         "done",
                         "file skipped b.txt 2",
                         "emit b.txt 2/4 7/11",
                         "done",
                         "file failed c.txt 3",
                         "emit c.txt 2/4 10/11",
                         "done",
                         "file copied d.txt 1",
                         "emit d.txt 3/4 8/11",
                         "done",
                         "emit  3/4 8/11",
                     }));
  EXPECT_EQ(task.DoneKeys, (Strings{"a.txt", "b.txt", "d.txt"}));
  EXPECT_EQ(task.SkippedKeys, Strings{"b.txt"});
  ASSERT_TRUE(task.FailedKeys.has_value());
  ASSERT_EQ(task.FailedKeys->size(), 1u);
  // Only an empty folder gives way to a file, so replacing the target fails here, after the data
  // was written to the temporary. That temporary must be gone as well, which is checked below.
  EXPECT_EQ(task.FailedKeys->at("c.txt"),
            "remove dst: remove " + sub(dst, "c.txt") + ": " + why(Why::DirNotEmpty));
  EXPECT_EQ(rec.events[2].Error, task.FailedKeys->at("c.txt"));
  EXPECT_EQ(rec.events[0].TaskID, task.ID);
  EXPECT_EQ(rec.events[0].Error, "");
  EXPECT_EQ(readFile(sub(dst, "a.txt")), "aaaaa");
  EXPECT_EQ(mtimeOf(sub(dst, "a.txt")), at(1'000));
  EXPECT_EQ(readFile(sub(dst, "b.txt")), "newer");
  EXPECT_FALSE(fs::exists(sub(dst, "c.txt.velmorin-tmp")));
}

TEST_F(RunFolderTest, EmptySourceEmitsOnceWithZeros) {
  ASSERT_TRUE(run().has_value());
  EXPECT_EQ(rec.log, Strings{"emit  0/0 0/0"});
  EXPECT_TRUE(task.FailedKeys.has_value());
  // DoneKeys appears with the first finished file, while FailedKeys is set up by any run that gets
  // past the scan.
  EXPECT_FALSE(task.DoneKeys.has_value());
}

// Hidden files and version-control folders get no special treatment, and a leading space is part
// of the name.
TEST_F(RunFolderTest, NamesWithSpacesChineseAndLeadingDotsAreCopied) {
  const Strings names{" lead space.txt", ".hidden", "中文 目录/报告.docx", "a/.git/config"};
  for (const auto& n : names) writeFile(sub(src, n), "content of " + n);
  ASSERT_TRUE(run().has_value());
  for (const auto& n : names) EXPECT_EQ(readFile(sub(dst, n)), "content of " + n) << n;
  EXPECT_EQ(task.DoneKeys->size(), names.size());
}

TEST_F(RunFolderTest, ResumedRunHandlesOnlyWhatIsLeft) {
  writeFile(sub(src, "a"), "1234", at(1'000));
  writeFile(sub(src, "b"), "12", at(1'000));
  // "a" was never copied in this test, so its absence from the target proves that the key alone
  // decides. Its 4 bytes count at once, giving 6/6 after "b". A key with no file behind it is kept
  // but adds nothing to the totals.
  task.DoneKeys = Strings{"a", "gone/since"};
  ASSERT_TRUE(run().has_value());
  EXPECT_EQ(rec.log, (Strings{"file copied b 2", "emit b 2/2 6/6", "done", "emit  2/2 6/6"}));
  EXPECT_FALSE(fs::exists(sub(dst, "a")));  // counted, not copied again
  EXPECT_EQ(task.DoneKeys, (Strings{"a", "gone/since", "b"}));
}

// Keys are compared byte for byte, so README does not stand for Readme and the file is handled as
// new.
TEST_F(RunFolderTest, LetterCaseMakesANewKey) {
  writeFile(sub(src, "Readme"), "x");
  task.DoneKeys = Strings{"README"};
  ASSERT_TRUE(run().has_value());
  EXPECT_EQ(rec.events.size(), 1u);
}

TEST_F(RunFolderTest, TwowayNewerTargetIsCopiedBackOverTheSource) {
  task.Options.Mode = model::CompareMode::TwoWay;
  // The times differ by a single kTimeStep, the least that must still make the target count as
  // newer.
  writeFile(sub(src, "f"), "old source", at(1'000, kTimeStep));
  writeFile(sub(dst, "f"), "newer target", at(1'000, 2 * kTimeStep));
  ASSERT_TRUE(run().has_value());
  EXPECT_EQ(readFile(sub(src, "f")), "newer target");
  EXPECT_EQ(mtimeOf(sub(src, "f")), at(1'000, 2 * kTimeStep));
  EXPECT_FALSE(fs::exists(sub(src, "f.velmorin-tmp")));
  ASSERT_EQ(rec.events.size(), 1u);
  EXPECT_EQ(rec.events[0].Action, model::FileAction::Copied);
  EXPECT_EQ(rec.events[0].Size, 10);  // the source's size at scan time
}

struct SecondPass {
  const char* name;
  model::CompareMode mode;
  model::FileAction action;
};

// The fixture is not itself parameterized, so the parameter comes in through a second base.
class RunFolderSecondPass : public RunFolderTest,
                            public ::testing::WithParamInterface<SecondPass> {};

// Every copy carries the source's time, so with fresh progress "oneway" copies again
// while "twoway" finds nothing to do.
TEST_P(RunFolderSecondPass, AfterAFirstCopy) {
  task.Options.Mode = GetParam().mode;
  writeFile(sub(src, "x/f1"), "1");
  writeFile(sub(src, "f2"), "22");
  ASSERT_TRUE(run().has_value());
  // Without this the second run would find both keys done and report no events at all.
  model::ResetProgress(task);
  rec.clear();
  ASSERT_TRUE(run().has_value());
  ASSERT_EQ(rec.events.size(), 2u);
  for (const auto& e : rec.events) EXPECT_EQ(e.Action, GetParam().action) << e.RelPath;
  EXPECT_EQ(rec.emits.back().FilesDone, 2);
  // 1 + 2 bytes in both modes, because skipped files count their bytes too.
  EXPECT_EQ(rec.emits.back().BytesDone, 3);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, RunFolderSecondPass,
    ::testing::Values(SecondPass{"oneway", model::CompareMode::OneWay, model::FileAction::Copied},
                      SecondPass{"twoway", model::CompareMode::TwoWay, model::FileAction::Skipped}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RunFolderTest, SourceDeletedAfterTheScanFailsThatFileOnly) {
  // A large first file is copied with nothing beside it, so "b" is not yet begun when the
  // run reports "a" (small files may be copied before the file ahead of them is recorded).
  writeFile(sub(src, "a"), pattern(2 << 20));
  writeFile(sub(src, "b"), "b");
  writeFile(sub(src, "c"), "c");
  // The removal happens inside the report of "a", when the scan has already counted "b". The
  // failure therefore comes from opening the file, and "c" must still be copied after it.
  rec.onFile = [&, inner = rec.onFile](const FileEvent& e) {
    inner(e);
    if (e.RelPath == "a") fs::remove(sub(src, "b"));
  };
  ASSERT_TRUE(run().has_value());
  EXPECT_EQ(task.FailedKeys->at("b"), "open " + sub(src, "b") + ": " + why(Why::NoFile));
  EXPECT_EQ(task.DoneKeys, (Strings{"a", "c"}));
  EXPECT_FALSE(fs::exists(sub(dst, "b")));
  EXPECT_FALSE(fs::exists(sub(dst, "b.velmorin-tmp")));
}

TEST_F(RunFolderTest, FailedInAnEarlierRunAndDoneNowStandsInBoth) {
  writeFile(sub(src, "f"), "data");
  writeFile(sub(dst, "f/inner"), "x");
  // A run with failed files still succeeds as a whole; the failures are found only in the task.
  ASSERT_TRUE(run().has_value());
  ASSERT_TRUE(task.FailedKeys->contains("f"));
  fs::remove_all(sub(dst, "f"));
  ASSERT_TRUE(run().has_value());
  // A later success does not clear the old failure, so a key in FailedKeys alone does not mean the
  // file is still missing.
  EXPECT_TRUE(task.FailedKeys->contains("f"));
  EXPECT_EQ(task.DoneKeys, Strings{"f"});
  EXPECT_EQ(readFile(sub(dst, "f")), "data");
}

// The counterpart of the non-empty folder, which makes the copy fail: an empty one is removed and
// the file takes its name.
TEST_F(RunFolderTest, EmptyTargetFolderOfTheFilesNameIsReplaced) {
  writeFile(sub(src, "f"), "data");
  fs::create_directories(sub(dst, "f"));
  ASSERT_TRUE(run().has_value());
  EXPECT_EQ(readFile(sub(dst, "f")), "data");
}

// Folders are made from the scan, whatever the filter says about their files. Filtered files stay
// out of the totals and bring no event, unlike in a file-list run, where they are reported as
// skipped.
TEST_F(RunFolderTest, FolderWhoseFilesAreFilteredOutIsStillMade) {
  task.Options.ExcludeExt = "exe";
  writeFile(sub(src, "tools/setup.EXE"), "x");
  ASSERT_TRUE(run().has_value());
  EXPECT_TRUE(fs::is_directory(sub(dst, "tools")));
  EXPECT_TRUE(fs::is_empty(sub(dst, "tools")));
  EXPECT_EQ(rec.log, Strings{"emit  0/0 0/0"});
}

// What the filter left out is counted, so that a run whose source holds files but none that
// pass can say so; temporaries left by a copy are not the filter's doing.
TEST_F(RunFolderTest, FilesTheFilterLeavesOutAreCounted) {
  struct Case {
    const char* include;
    int64_t filteredOut;
    Strings copied;
  };
  // Of three real files, "png" passes none and leaves out 3; the second list, split by a
  // full-width comma, passes two and leaves out 1; an empty list filters nothing. The temporary is
  // neither counted nor copied in any of them.
  for (const Case& c : {Case{"png", 3, {}}, Case{"jpg，pdf", 1, {"a.jpg", "sub/b.pdf"}},
                        Case{"", 0, {"a.jpg", "c.txt", "sub/b.pdf"}}}) {
    SCOPED_TRACE(c.include);
    fs::remove_all(src);
    fs::remove_all(dst);
    fs::create_directories(dst);
    writeFile(sub(src, "a.jpg"), "j");
    writeFile(sub(src, "sub/b.pdf"), "p");
    writeFile(sub(src, "c.txt"), "t");
    writeFile(sub(src, "d.txt.velmorin-tmp"), "left by a copy");
    task.Options.IncludeExt = c.include;
    // The task is reused from case to case, and keys left by the last one would keep the same
    // files from being copied again.
    task.DoneKeys.reset();
    task.FilteredOut = 99;  // from an earlier run
    ASSERT_TRUE(run().has_value());
    EXPECT_EQ(task.FilteredOut, c.filteredOut);
    // When nothing passes the filter the list stays unset, which is compared as empty.
    EXPECT_EQ(task.DoneKeys.value_or(Strings{}), c.copied);
  }
}

TEST_F(RunFolderTest, BothFilterListsFailBeforeAnything) {
  task.Options.ExcludeExt = "exe";
  task.Options.IncludeExt = "txt";
  writeFile(sub(src, "d/a.txt"), "x");
  auto st = run();
  ASSERT_FALSE(st.has_value());
  EXPECT_EQ(st.error().message(), texts::BothFilterLists);
  // The check comes before the folders are made, so the target is left without "d".
  EXPECT_FALSE(fs::exists(sub(dst, "d")));
  EXPECT_FALSE(task.FailedKeys.has_value());
}

// A failed scan ends the run with its own prefix before the system's message. No callback has been
// made by then, and FailedKeys is still unset.
TEST_F(RunFolderTest, MissingSourceFolderFailsTheScan) {
  task.SourceDir = tree.path("missing");
  auto st = run();
  ASSERT_FALSE(st.has_value());
  EXPECT_EQ(st.error().message(),
            std::string(texts::ScanSource) + "open " + task.SourceDir + ": " + why(Why::NoFile));
  EXPECT_TRUE(rec.log.empty());
  EXPECT_FALSE(task.FailedKeys.has_value());
}

// A folder that cannot be made fails the whole run, not just the files in it, and it does so
// before any file is handled. The message names the folder by its relative path first, then by its
// full one.
TEST_F(RunFolderTest, TargetFolderThatCannotBeMadeEndsTheRun) {
  writeFile(sub(src, "a/sub/f"), "x");
  writeFile(sub(dst, "a"), "a file where a folder belongs");
  auto st = run();
  ASSERT_FALSE(st.has_value());
  EXPECT_EQ(st.error().message(), "创建目录 a: mkdir " + sub(dst, "a") + ": " + why(Why::NotADir));
  EXPECT_TRUE(rec.log.empty());
}

// The pause is looked at before the first folder is made, so even an empty folder must not appear.
TEST_F(RunFolderTest, PausedBeforeTheFoldersStopsAtOnce) {
  writeFile(sub(src, "a/f"), "x");
  ctrl.SetPaused(true);
  auto st = run();
  ASSERT_FALSE(st.has_value());
  EXPECT_TRUE(st.error().is(errPaused()));
  EXPECT_FALSE(fs::exists(sub(dst, "a")));
  EXPECT_TRUE(rec.log.empty());
}

TEST_F(RunFolderTest, PauseMidLargeFileFinishesItAndStopsBeforeTheNext) {
  const std::string big = pattern(40 * kChunkSize);
  writeFile(sub(src, "big"), big);
  writeFile(sub(src, "next"), "n");
  rec.emit = [&, inner = rec.emit](ProgressPayload p) {
    // The pause is set within the first 10 of 40 chunks, so most of the file is still to be copied
    // when it comes. The whole file must arrive all the same: a pause takes effect only between
    // files.
    if (p.CurrentFile == "big" && p.BytesDone > 0 && p.BytesDone < 10 * int64_t{kChunkSize})
      ctrl.SetPaused(true);
    inner(std::move(p));
  };
  auto st = run(racingClock());
  ASSERT_FALSE(st.has_value());
  EXPECT_TRUE(st.error().is(errPaused()));
  EXPECT_EQ(readFile(sub(dst, "big")), big);
  EXPECT_FALSE(fs::exists(sub(dst, "next")));
  EXPECT_EQ(task.DoneKeys, Strings{"big"});
  EXPECT_EQ(rec.filesDone, 1);
  EXPECT_EQ(rec.emits.back().CurrentFile, "big");  // no final emission
}

// The first emission comes after one chunk and cancels the run. Had another chunk been copied and
// reported, seen would be 2 * kChunkSize. The old target survives because the data goes to a
// temporary first, and the file is recorded neither as done nor as failed.
TEST_F(RunFolderTest, CancelMidLargeFileLeavesNoTraceAndKeepsTheOldTarget) {
  writeFile(sub(src, "big"), pattern(40 * kChunkSize));
  writeFile(sub(dst, "big"), "old content");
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
  EXPECT_EQ(readFile(sub(dst, "big")), "old content");
  EXPECT_FALSE(fs::exists(sub(dst, "big.velmorin-tmp")));
  EXPECT_TRUE(rec.events.empty());
  EXPECT_TRUE(task.FailedKeys->empty());
  EXPECT_FALSE(task.DoneKeys.has_value());
}

}  // namespace
}  // namespace velmorin::copier
