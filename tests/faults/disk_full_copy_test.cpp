// A folder run whose target file system runs out of space part-way, with the task file on
// that same file system: the run stops at the file that does not fit, which leaves nothing
// under its name, instead of walking every later file into the same failure; what it
// recorded stays, the task file is still written, and the next run goes on from there.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "copier/copy_file.hpp"
#include "copier/recorder.hpp"
#include "copier/run.hpp"
#include "copier/temp_tree.hpp"
#include "faults/small_fs.hpp"
#include "store/store.hpp"

namespace velmorin::faults {
namespace {

using namespace copier::testing;
using ::testing::HasSubstr;
using Strings = std::vector<std::string>;

TEST(DiskFullCopy, TheRunStopsAtTheFileThatDoesNotFitAndGoesOnFromThereLater) {
  testing::SmallFs small(1 << 20);
  if (!small.skipReason().empty()) GTEST_SKIP() << small.skipReason();

  TempTree tree;
  const std::string src = tree.path("src");
  const std::string dst = small.path("dst");
  fs::create_directories(dst);
  const std::string a = pattern(100'000, 'a'), c = pattern(100'000, 'c');
  writeFile(src + "/a.txt", a, at(1'000));
  writeFile(src + "/b big.bin", pattern(3 << 20, 'b'), at(2'000));
  writeFile(src + "/c.txt", c, at(3'000));

  auto store = store::Store::Open(small.path("data"));
  ASSERT_TRUE(store.has_value()) << store.error().message();
  model::Task task;
  task.ID = "0123456789abcdef";
  task.Type = model::TaskType::Folder;
  task.SourceDir = src;
  task.TargetDir = dst;
  task.Options.Mode = model::CompareMode::Overwrite;
  (*store)->Upsert(task);

  // Persisting after every file, as the scheduler does, while the target fills up.
  Recorder rec;
  std::vector<Status> flushes;
  const copier::FileDoneFunc persist = [&] {
    (*store)->Upsert(task);
    flushes.push_back((*store)->Flush());
  };
  auto ctx = copier::RunContext::Background().Derive();
  copier::Control ctrl;
  const Status st = copier::RunFolder(ctx, task, ctrl, rec.emit, persist, rec.onFile);
  ASSERT_FALSE(st.has_value());
  EXPECT_EQ(st.error().message(), "目标磁盘空间不足");

  // The file that did not fit is not recorded as failed: it is copied again once there is room.
  ASSERT_EQ(rec.events.size(), 1u);
  EXPECT_EQ(rec.events[0].Action, model::FileAction::Copied);
  EXPECT_EQ(task.DoneKeys, (Strings{"a.txt"}));
  ASSERT_TRUE(task.FailedKeys.has_value());
  EXPECT_TRUE(task.FailedKeys->empty());
  EXPECT_EQ(readFile(dst + "/a.txt"), a);
  EXPECT_FALSE(fs::exists(dst + "/b big.bin"));
  EXPECT_FALSE(fs::exists(dst + "/b big.bin" + std::string(copier::TmpSuffix)));
  EXPECT_FALSE(fs::exists(dst + "/c.txt"));

  // The failed copy gave its space back, so the write of the task file went through.
  ASSERT_EQ(flushes.size(), 1u);
  EXPECT_TRUE(flushes[0].has_value()) << flushes[0].error().message();
  (*store)->Close();
  auto reopened = store::Store::Open(small.path("data"));
  ASSERT_TRUE(reopened.has_value()) << reopened.error().message();
  EXPECT_FALSE(fs::exists(small.path("data/tasks.json.bak")));
  const auto stored = (*reopened)->Get(task.ID);
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->DoneKeys, (Strings{"a.txt"}));

  // Once the big file is out of the way the next run goes on from there.
  fs::remove(src + "/b big.bin");
  rec.clear();
  ASSERT_TRUE(copier::RunFolder(ctx, task, ctrl, rec.emit, nullptr, rec.onFile).has_value());
  EXPECT_EQ(task.DoneKeys, (Strings{"a.txt", "c.txt"}));
  EXPECT_EQ(readFile(dst + "/c.txt"), c);
  EXPECT_EQ(mtimeOf(dst + "/c.txt"), at(3'000));
}

}  // namespace
}  // namespace velmorin::faults
