// The hand-over for real: Apply starts update.sh detached, the script waits for a stand-in
// of the old process, copies the package over a program folder, starts the (fake)
// program from it and deletes itself.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include "apply_fixture.hpp"
#include "platform/process.hpp"

namespace velmorin::updater {
namespace {

namespace fs = std::filesystem;
using testing::Entry;
using Tree = std::set<std::string>;

// A fake program: it notes which version of it ran, beside itself.
std::string fakeProgram(const std::string& version) {
  return "#!/bin/sh\necho " + version + " >> \"$(dirname \"$0\")/ran.txt\"\n";
}

// A process that stands for the running program until it is killed.
class OldProcess {
 public:
  OldProcess() {
    char sleep[] = "/bin/sleep", forever[] = "600";
    char* argv[] = {sleep, forever, nullptr};
    if (posix_spawn(&pid_, argv[0], nullptr, nullptr, argv, environ) != 0) pid_ = 0;
  }
  ~OldProcess() { end(); }
  pid_t pid() const { return pid_; }
  // Ends it and reaps it, so that its id is really gone.
  void end() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = 0;
  }

 private:
  pid_t pid_ = 0;
};

struct HandOverCase {
  const char* name;
  std::vector<Entry> package;
  Tree wantProgramFolder;
  std::string wantRan;
};
void PrintTo(const HandOverCase& c, std::ostream* os) { *os << c.name; }

class HandOver : public testing::ApplyFixture, public ::testing::WithParamInterface<HandOverCase> {
 protected:
  // Shell-special characters in a folder name would go wrong in any shell command line.
  fs::path programDir() const { return scratch / "program dir;$(echo x) 'q'"; }
};

TEST_P(HandOver, ReplacesTheProgramAfterItEndsAndRestartsIt) {
  testing::writeFile(programDir() / "velmorin", fakeProgram("old"));
  fs::permissions(programDir() / "velmorin", fs::perms::owner_all);
  testing::writeFile(programDir() / "keep.txt", "kept");
  publish(testing::zipBytes(GetParam().package));

  OldProcess old;
  ASSERT_GT(old.pid(), 0);
  Host h{programDir() / "velmorin", old.pid(), temp(), &platform::spawnDetached,
         testing::runningVersion};
  ASSERT_TRUE(Apply(config(), h, {}));

  const fs::path workDir = work();
  const fs::path script = workDir / "update.sh";
  const fs::path ran = programDir() / "ran.txt";
  // While the old process lives, the script only waits.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_TRUE(fs::exists(script));
  EXPECT_FALSE(fs::exists(ran));

  old.end();
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  auto finished = [&] { return !fs::exists(workDir) && testing::readFile(ran).ends_with('\n'); };
  while (!finished() && std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_FALSE(fs::exists(script)) << "the script deletes itself";
  EXPECT_FALSE(fs::exists(workDir)) << "and the working folder, of no use any more";
  ASSERT_TRUE(fs::exists(ran)) << "the program was started again";
  EXPECT_EQ(testing::readFile(ran), GetParam().wantRan);
  EXPECT_EQ(testing::treeOf(programDir()), GetParam().wantProgramFolder);
  EXPECT_EQ(testing::readFile(programDir() / "keep.txt"), "kept");
}

INSTANTIATE_TEST_SUITE_P(
    Packages, HandOver,
    ::testing::Values(HandOverCase{"new_program_added_files",
                                   {{"velmorin", fakeProgram("new"), Entry::file, 0755},
                                    {"added.txt", "added"},
                                    {"docs/", "", Entry::folder, 0755},
                                    {"docs/empty/", "", Entry::folder, 0755},
                                    {"docs/readme.txt", "read me"}},
                                   {"velmorin", "keep.txt", "ran.txt", "added.txt", "docs/",
                                    "docs/empty/", "docs/readme.txt"},
                                   "new\n"},
                      HandOverCase{"empty_package_restarts_unchanged",
                                   {},
                                   {"velmorin", "keep.txt", "ran.txt"},
                                   "old\n"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace velmorin::updater
