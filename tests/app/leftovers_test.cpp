// Deleting a task removes the temporaries its copies left behind, in the background: on the
// target side whatever stands unheld at a temporary's name, on the source side (two-way
// copies back) only files marked as a copy's (writable by the owner alone). Shutting the App down
// waits for that work, so the tests look after Shutdown.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "support.hpp"

namespace velmorin::app::testing {
namespace {

// A file with the given permission bits: 0 is how a copy marks its temporary, 0644 a
// user's own file.
void place(const std::string& path, mode_t mode) {
  writeFile(path, "part");
  ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

bool exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

struct LeftoverCase {
  const char* name;
  const char* mode;
  bool sourceCleaned;  // the copy back writes into the source in two-way mode only
};

const auto kModes = ::testing::Values(LeftoverCase{"overwrite", "overwrite", false},
                                      LeftoverCase{"oneway", "oneway", false},
                                      LeftoverCase{"twoway", "twoway", true});

class FolderLeftovers : public AppFixture, public ::testing::WithParamInterface<LeftoverCase> {};

TEST_P(FolderLeftovers, GoWithTheTaskWhileTheUsersFilesStay) {
  start();
  const auto& c = GetParam();
  const std::string src = tree("src", {{"a.txt", "a"}});
  const std::string id =
      ok("AddFolderTask", json::array({"", src, box_.path("dst"), {{"mode", c.mode}}}))["id"];
  place(box_.path("dst/big.bin.velmorin-tmp"), 0644);
  place(box_.path("dst/sub/x.velmorin-tmp"), 0200);
  place(box_.path("dst/keep.txt"), 0644);
  place(box_.path("dst/sub/keep.velmorin-tmp.txt"), 0);
  place(box_.path("src/a.velmorin-tmp"), 0644);        // the user's own, named alike
  place(box_.path("src/d/b.txt.velmorin-tmp"), 0200);  // a copy back's
  // Another task's target is not this task's to clean.
  place(box_.path("elsewhere/y.velmorin-tmp"), 0200);

  ok("DeleteTask", json::array({id}));
  app().Shutdown();

  EXPECT_FALSE(exists(box_.path("dst/big.bin.velmorin-tmp")));
  EXPECT_FALSE(exists(box_.path("dst/sub/x.velmorin-tmp")));
  EXPECT_TRUE(exists(box_.path("dst/keep.txt")));
  EXPECT_TRUE(exists(box_.path("dst/sub/keep.velmorin-tmp.txt")));
  EXPECT_TRUE(exists(box_.path("src/a.velmorin-tmp")));
  EXPECT_EQ(exists(box_.path("src/d/b.txt.velmorin-tmp")), !c.sourceCleaned);
  EXPECT_TRUE(exists(box_.path("elsewhere/y.velmorin-tmp")));
  EXPECT_EQ(readFile(box_.path("src/a.txt")), "a");
}

INSTANTIATE_TEST_SUITE_P(Modes, FolderLeftovers, kModes,
                         [](const auto& info) { return std::string(info.param.name); });

class FileListLeftovers : public AppFixture, public ::testing::WithParamInterface<LeftoverCase> {};

TEST_P(FileListLeftovers, AreThoseOfEachEntrysTargetAndSource) {
  start();
  const auto& c = GetParam();
  writeFile(box_.path("in/a.txt"), "a");
  writeFile(box_.path("in/b.txt"), "b");
  json items = json::array({
      {{"sourcePath", box_.path("in/a.txt")}, {"targetDir", box_.path("o1")}},
      {{"sourcePath", box_.path("in/b.txt")},
       {"targetDir", box_.path("o2")},
       {"newName", "renamed.txt"}},
  });
  const std::string id = ok("AddFilesTask", json::array({"", items, {{"mode", c.mode}}}))["id"];
  place(box_.path("o1/a.txt.velmorin-tmp"), 0644);
  place(box_.path("o2/renamed.txt.velmorin-tmp"), 0200);
  place(box_.path("o2/b.txt.velmorin-tmp"), 0200);  // not a name this task writes
  place(box_.path("o1/other.velmorin-tmp"), 0200);  // nor this
  place(box_.path("in/a.txt.velmorin-tmp"), 0200);  // a copy back's
  place(box_.path("in/b.txt.velmorin-tmp"), 0644);  // the user's own, named alike

  ok("DeleteTask", json::array({id}));
  app().Shutdown();

  EXPECT_FALSE(exists(box_.path("o1/a.txt.velmorin-tmp")));
  EXPECT_FALSE(exists(box_.path("o2/renamed.txt.velmorin-tmp")));
  EXPECT_TRUE(exists(box_.path("o2/b.txt.velmorin-tmp")));
  EXPECT_TRUE(exists(box_.path("o1/other.velmorin-tmp")));
  EXPECT_EQ(exists(box_.path("in/a.txt.velmorin-tmp")), !c.sourceCleaned);
  EXPECT_TRUE(exists(box_.path("in/b.txt.velmorin-tmp")));
  EXPECT_TRUE(exists(box_.path("in/a.txt")));
  EXPECT_TRUE(exists(box_.path("in/b.txt")));
}

INSTANTIATE_TEST_SUITE_P(Modes, FileListLeftovers, kModes,
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AppFixture, AHeldTemporaryIsACopyInProgressAndStays) {
  start();
  const std::string id = addFolderTask(tree("src", {}), box_.path("dst"));
  place(box_.path("dst/held.velmorin-tmp"), 0600);
  place(box_.path("dst/left.velmorin-tmp"), 0200);
  // Held as a copy holds its temporary: an exclusive lock on its own open file.
  const int fd = ::open(box_.path("dst/held.velmorin-tmp").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);

  ok("DeleteTask", json::array({id}));
  app().Shutdown();
  ::close(fd);

  EXPECT_TRUE(exists(box_.path("dst/held.velmorin-tmp")));
  EXPECT_FALSE(exists(box_.path("dst/left.velmorin-tmp")));
}

}  // namespace
}  // namespace velmorin::app::testing
