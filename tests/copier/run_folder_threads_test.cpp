// Folder runs whose small files are copied on worker threads: records stay in scan order,
// and a pause or cancel with copies in flight leaves every finished copy recorded and no
// copy unrecorded or half written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>

#include "copier/copy_pipeline.hpp"
#include "run_folder_fixture.hpp"

namespace velmorin::copier {
namespace {

using namespace testing;

// Names in scan order: folders and files sorted by name.
std::string nameOf(int folder, int file) {
  char name[32];
  std::snprintf(name, sizeof name, "d%d/f%02d", folder, file);
  return name;
}

// What the target holds, as relative paths; temporaries included.
std::set<std::string> filesUnder(const std::string& root) {
  std::set<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (e.is_regular_file()) out.insert(fs::relative(e.path(), root).generic_string());
  }
  return out;
}

class PipelinedRunTest : public RunFolderTest {
 protected:
  // Three folders of 40 small files each, a large file in the middle of the second.
  Strings makeTree() {
    Strings names;
    for (int d = 0; d < 3; ++d) {
      for (int f = 0; f < 40; ++f) {
        names.push_back(nameOf(d, f));
        writeFile(sub(src, names.back()), pattern(100 + f, static_cast<char>('a' + d)));
        if (d == 1 && f == 19) {
          names.push_back("d1/f19big");
          writeFile(sub(src, names.back()), pattern(2 << 20));
        }
      }
    }
    return names;
  }

  // Every file in the target is a whole, recorded copy, and every recorded file is there.
  void expectRecordedExactlyWhatIsThere() {
    const auto there = filesUnder(dst);
    const std::set<std::string> recorded(task.DoneKeys->begin(), task.DoneKeys->end());
    EXPECT_EQ(there, recorded);
    for (const auto& name : there)
      EXPECT_EQ(readFile(sub(dst, name)), readFile(sub(src, name))) << name;
  }
};

TEST_F(PipelinedRunTest, RecordsEveryFileInScanOrder) {
  const Strings names = makeTree();
  ASSERT_TRUE(run().has_value());
  EXPECT_EQ(task.DoneKeys->keys(), names);
  ASSERT_EQ(rec.events.size(), names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(rec.events[i].RelPath, names[i]);
    EXPECT_EQ(rec.events[i].Action, model::FileAction::Copied);
  }
  EXPECT_EQ(rec.filesDone, static_cast<int>(names.size()));
  EXPECT_EQ(rec.emits.back().BytesDone, rec.emits.back().BytesTotal);
  expectRecordedExactlyWhatIsThere();
}

TEST_F(PipelinedRunTest, StopsWithCopiesInFlight) {
  struct Case {
    const char* name;
    bool cancel;
    size_t at;  // the file event at which the stop comes
  };
  const FileFunc plain = rec.onFile;
  for (const Case& c : {Case{"pause", false, 5}, Case{"pause in the second folder", false, 45},
                        Case{"cancel", true, 5}, Case{"cancel in the second folder", true, 45}}) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dst);
    fs::create_directories(dst);
    fs::remove_all(src);
    task.DoneKeys.reset();
    task.FailedKeys.reset();
    rec.clear();
    ctx = RunContext::Background().Derive();
    ctrl.SetPaused(false);
    const Strings names = makeTree();
    rec.onFile = [&](const FileEvent& e) {
      plain(e);
      if (rec.events.size() != c.at) return;
      if (c.cancel) {
        ctx.Cancel();
      } else {
        ctrl.SetPaused(true);
      }
    };
    auto st = run();
    ASSERT_FALSE(st.has_value());
    EXPECT_TRUE(st.error().is(c.cancel ? Canceled() : errPaused()));
    ASSERT_TRUE(task.DoneKeys.has_value());
    // No more than the copies already in flight were added after the stop.
    EXPECT_GE(task.DoneKeys->size(), c.at);
    EXPECT_LE(task.DoneKeys->size(), c.at + copyPipeline::defaultWindow());
    EXPECT_LT(task.DoneKeys->size(), names.size());
    // In scan order; after a cancel a copy cut short may be missing between finished ones.
    const auto keys = task.DoneKeys->keys();
    if (c.cancel) {
      // The names sort as the scan orders them.
      EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end())) << "in scan order";
      EXPECT_TRUE(std::includes(names.begin(), names.end(), keys.begin(), keys.end()));
    } else {
      EXPECT_TRUE(std::equal(keys.begin(), keys.end(), names.begin()))
          << "the files ahead of the stop";
    }
    EXPECT_TRUE(task.FailedKeys->empty());
    expectRecordedExactlyWhatIsThere();
  }
}

class CopyPipeline : public ::testing::TestWithParam<size_t> {};

// With workers, and with none (each job copied as it is pushed).
INSTANTIATE_TEST_SUITE_P(Workers, CopyPipeline, ::testing::Values(size_t{0}, size_t{3}));

TEST_P(CopyPipeline, HandsResultsBackInPushOrder) {
  TempTree tree;
  auto ctx = RunContext::Background().Derive();
  copyPipeline pipeline(ctx, GetParam(), 5);
  std::vector<size_t> back;
  for (size_t i = 0; i < 40; ++i) {
    const std::string name = nameOf(0, static_cast<int>(i)).substr(3);
    writeFile(tree.path(name), pattern(i * 1000 + 1));
    if (pipeline.full()) back.push_back(pipeline.takeOldest().entry);
    // No open folder: the target is named by its whole path.
    copyPipeline::Job job;
    job.entry = i;
    job.src = tree.path(name);
    job.leaf = job.dst = tree.path(name + ".copy");
    job.srcTime = at(1'000);
    pipeline.push(std::move(job));
  }
  while (!pipeline.empty()) {
    auto job = pipeline.takeOldest();
    EXPECT_TRUE(job.result.has_value()) << job.result.error().message();
    back.push_back(job.entry);
  }
  ASSERT_EQ(back.size(), 40u);
  for (size_t i = 0; i < back.size(); ++i) EXPECT_EQ(back[i], i);
  for (size_t i = 0; i < 40; ++i) {
    const std::string name = nameOf(0, static_cast<int>(i)).substr(3);
    EXPECT_EQ(readFile(tree.path(name + ".copy")), readFile(tree.path(name)));
  }
}

}  // namespace
}  // namespace velmorin::copier
