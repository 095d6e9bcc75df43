// The real program copying what a user's disk may hold and a hostile local process may
// put there: a source turned into a FIFO, a name that is not UTF-8, a link in the target.
// No run may hang, no answer or task file may stop being valid JSON, nothing outside the
// target may change.
#include <sys/stat.h>

#include <filesystem>

#include "program.hpp"
#include "support.hpp"

namespace velmorin::app::testing {
namespace {

namespace fs = std::filesystem;

class ProgramCopySafetyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    program_ = std::make_unique<Program>(
        VELMORIN_BINARY, std::vector<std::string>{"--headless", "--no-browser", "--port", "0"},
        std::vector<std::string>{}, box_.path("stderr"));
    ASSERT_TRUE(program_->readListeningLine()) << readFile(box_.path("stderr"));
    ASSERT_TRUE(program_->openEvents());
  }

  bool ended(const std::string& id, std::chrono::seconds patience) {
    return program_->waitEvent(
        [&](const Program::Event& e) {
          return e.name == "task:status" && e.payload["taskId"] == id &&
                 e.payload["status"] != "running";
        },
        patience);
  }

  Sandbox box_;
  std::unique_ptr<Program> program_;
};

// A file-list source swapped for a FIFO after the task was made: the run fails that entry
// at once and copies the rest, and the program still ends on SIGTERM.
TEST_F(ProgramCopySafetyTest, ASourceTurnedFifoHoldsUpNeitherTheRunNorTheQuit) {
  writeFile(box_.path("src/a.txt"), "alpha");
  writeFile(box_.path("src/b.txt"), "beta");
  json items = json::array();
  for (const char* name : {"a.txt", "b.txt"}) {
    items.push_back({{"sourcePath", box_.path(std::string("src/") + name)},
                     {"targetDir", box_.path("dst")},
                     {"newName", ""}});
  }
  auto added = program_->call("AddFilesTask", json::array({"", items, json::object()}));
  ASSERT_EQ(added.status, 200) << added.body;
  const std::string id = added.body["result"]["id"];
  fs::remove(box_.path("src/a.txt"));
  ASSERT_EQ(::mkfifo(box_.path("src/a.txt").c_str(), 0600), 0);

  ASSERT_EQ(program_->call("RunTaskNow", json::array({id})).status, 200);
  ASSERT_TRUE(ended(id, std::chrono::seconds(20))) << "the run did not end";
  auto task = program_->call("ListTasks").body["result"][0];
  EXPECT_EQ(task["status"], "done");
  EXPECT_EQ(task["failedKeys"][box_.path("src/a.txt")], "不是普通文件: " + box_.path("src/a.txt"));
  EXPECT_EQ(readFile(box_.path("dst/b.txt")), "beta");
  EXPECT_EQ(program_->terminate(), 0);
}

// A name that is not UTF-8 fails with its own text; the answers, the events and the task
// file stay valid JSON. A link in the target is not written through.
TEST_F(ProgramCopySafetyTest, StrangeNamesAndTargetLinksLeaveEverythingReadable) {
  writeFile(box_.path("src/bad\xff.txt"), "bad");
  writeFile(box_.path("src/good.txt"), "good");
  writeFile(box_.path("src/sub/f.txt"), "mine");
  writeFile(box_.path("outside/f.txt"), "precious");
  fs::create_directories(box_.path("dst"));
  fs::create_symlink(box_.path("outside"), box_.path("dst/sub"));
  auto added = program_->call(
      "AddFolderTask", json::array({"", box_.path("src"), box_.path("dst"), json::object()}));
  ASSERT_EQ(added.status, 200) << added.body;
  const std::string id = added.body["result"]["id"];
  ASSERT_EQ(program_->call("RunTaskNow", json::array({id})).status, 200);
  ASSERT_TRUE(ended(id, std::chrono::seconds(20)));

  auto list = program_->call("ListTasks");
  ASSERT_EQ(list.status, 200);
  ASSERT_FALSE(list.body.is_discarded()) << "the answer is not valid JSON";
  const json failed = list.body["result"][0]["failedKeys"];
  EXPECT_EQ(failed, (json{{"bad\uFFFD.txt", "文件名不是有效的 UTF-8"},
                          {"sub/f.txt", "目标路径包含符号链接"}}));
  auto log = program_->call("GetTaskFileLog", json::array({id}));
  ASSERT_FALSE(log.body.is_discarded()) << "the file log is not valid JSON";
  EXPECT_EQ(readFile(box_.path("outside/f.txt")), "precious");
  EXPECT_EQ(readFile(box_.path("dst/good.txt")), "good");

  EXPECT_EQ(program_->terminate(), 0);
  auto file = json::parse(readFile(box_.dataDir() + "/tasks.json"), nullptr, false);
  ASSERT_FALSE(file.is_discarded()) << "tasks.json is not valid JSON";
  EXPECT_EQ(file["tasks"][0]["failedKeys"], failed);
}

}  // namespace
}  // namespace velmorin::app::testing
