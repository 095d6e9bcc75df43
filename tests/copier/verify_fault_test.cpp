// Verified copies whose copy is altered between its write and its read-back (the step
// linked in its place alters files whose path holds "altered"): the file fails, stays out
// of the done records, and the target is left as it was before the run.
#include <gtest/gtest.h>

#include <string>

#include "copier/texts.hpp"
#include "run_files_fixture.hpp"
#include "run_folder_fixture.hpp"

namespace velmorin::copier::testing {
namespace {

struct AlteredCase {
  const char* name;
  size_t size;
  bool oldTarget;  // a target was there before the run
  std::string file = "altered.bin";
};

// Sizes copied on the workers, on the run's own thread alone, and beside the helpers; the
// last byte altered rather than the first, in a file of several read-back segments (on
// Windows, whose read-back is one piece, the first byte again).
const AlteredCase kAltered[] = {
    {"small_new", 10, false},
    {"small_over_old", 10, true},
    {"large_over_old", 300 * 1024, true},
    {"beside_helpers_new", (20 << 20) + 5, false},
    {"beside_helpers_over_old", (20 << 20) + 5, true},
    {"last_segment_over_old", (40 << 20) + 7, true, "altered_last.bin"},
};

class AlteredFolderRun : public RunFolderTest, public ::testing::WithParamInterface<AlteredCase> {};

TEST_P(AlteredFolderRun, FailsTheFileAndKeepsTheTarget) {
  const auto& c = GetParam();
  task.Options.Verify = true;
  writeFile(sub(src, c.file), pattern(c.size), at(100));
  writeFile(sub(src, "good.bin"), pattern(c.size, 'g'), at(100));
  if (c.oldTarget) writeFile(sub(dst, c.file), "old", at(50));
  ASSERT_TRUE(run().has_value());

  EXPECT_EQ(task.DoneKeys, model::KeyList{"good.bin"});
  ASSERT_EQ(task.FailedKeys->size(), 1u);
  EXPECT_EQ(task.FailedKeys->at(c.file), texts::VerifyMismatch);
  EXPECT_EQ(task.Verified, 1);
  EXPECT_EQ(readFile(sub(dst, "good.bin")), pattern(c.size, 'g'));
  // No copy that differs from its source stands at the target's name, nor a temporary.
  if (c.oldTarget) {
    EXPECT_EQ(readFile(sub(dst, c.file)), "old");
    EXPECT_EQ(mtimeOf(sub(dst, c.file)), onDisk(at(50)));
  } else {
    EXPECT_FALSE(exists(sub(dst, c.file)));
  }
  EXPECT_FALSE(exists(sub(dst, c.file + ".velmorin-tmp")));
  int failedEvents = 0;
  for (const auto& e : rec.events) {
    if (e.Action != model::FileAction::Failed) continue;
    ++failedEvents;
    EXPECT_EQ(e.RelPath, c.file);
    EXPECT_EQ(e.Error, texts::VerifyMismatch);
  }
  EXPECT_EQ(failedEvents, 1);

  // The next run copies it again rather than taking the old target for a copy.
  ASSERT_TRUE(run().has_value());
  EXPECT_EQ(task.FailedKeys->at(c.file), texts::VerifyMismatch);
}

INSTANTIATE_TEST_SUITE_P(Cases, AlteredFolderRun, ::testing::ValuesIn(kAltered),
                         [](const auto& info) { return std::string(info.param.name); });

// Without "verify" nothing is read back: the same alteration goes unseen (the step is not
// taken at all), which is what the option is for.
TEST_F(RunFolderTest, WithoutVerifyTheCopyIsNotReadBack) {
  writeFile(sub(src, "altered.bin"), "payload");
  ASSERT_TRUE(run().has_value());
  EXPECT_EQ(task.DoneKeys, model::KeyList{"altered.bin"});
  EXPECT_EQ(readFile(sub(dst, "altered.bin")), "payload");
}

TEST_F(RunFilesTest, AlteredCopyFailsItsItem) {
  task.Options.Verify = true;
  add("in/altered.txt", "payload", "out");
  add("in/good.txt", "fine", "out");
  writeFile(sub(tree.path("out"), "altered.txt"), "old", at(50));
  ASSERT_TRUE(run().has_value());
  const auto& items = *task.Items;
  EXPECT_FALSE(items[0].Done);
  EXPECT_TRUE(items[1].Done);
  ASSERT_EQ(task.FailedKeys->size(), 1u);
  EXPECT_EQ(task.FailedKeys->at(items[0].SourcePath), texts::VerifyMismatch);
  EXPECT_EQ(task.Verified, 1);
  EXPECT_EQ(readFile(sub(tree.path("out"), "altered.txt")), "old");
  EXPECT_EQ(readFile(sub(tree.path("out"), "good.txt")), "fine");
  EXPECT_FALSE(exists(sub(tree.path("out"), "altered.txt.velmorin-tmp")));
}

}  // namespace
}  // namespace velmorin::copier::testing
