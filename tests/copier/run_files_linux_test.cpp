// File-list runs on what only Linux has: FIFOs and symbolic links.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>

#include "support/fifo.hpp"

#include "copier/texts.hpp"
#include "run_files_fixture.hpp"

namespace velmorin::copier {
namespace {

using namespace testing;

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
  ASSERT_TRUE(velmorin::testing::finishesWithin(std::chrono::seconds(10), {fifo}, [&] {
    result = run();
  })) << "the run blocked";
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
  task.Options.Mode = model::CompareMode::TwoWay;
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
