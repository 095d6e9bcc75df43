// velmorin.exe under Wine, driven from Linux through its bridge: a folder task and a
// file-list task with Chinese names, a pause and a resume, and the task file read again
// after a restart. Paths reach the program as Wine shows Linux's root, Z:\…
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "program.hpp"
#include "support/temp_folder.hpp"

namespace velmorin::testing {
namespace {

namespace fs = std::filesystem;
using app::testing::Program;
using nlohmann::json;
using namespace std::chrono_literals;

// "Z:\…" for a Linux path, as Wine's Z: drive shows it.
std::string onZ(const std::string& linuxPath) {
  std::string out = "Z:";
  for (char c : linuxPath) out += c == '/' ? '\\' : c;
  return out;
}

void write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class WineProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* exe = std::getenv("VELMORIN_WINDOWS_EXE");
    if (exe == nullptr || *exe == '\0') GTEST_SKIP() << "VELMORIN_WINDOWS_EXE is not set";
    exe_ = exe;
    root_ = makeTempFolder("velmorin-wine");
  }
  void TearDown() override {
    program_.reset();
    if (!root_.empty()) fs::remove_all(root_);
  }

  // Starts the program under Wine and reads its listening line (Wine's console may end it
  // with "\r\n").
  void start() {
    program_ = std::make_unique<Program>(
        "/usr/bin/wine",
        std::vector<std::string>{exe_, "--headless", "--no-browser", "--port", "0"},
        std::vector<std::string>{"WINEDEBUG=-all"}, root_ + "/stderr.txt");
    ASSERT_TRUE(program_->readListeningLine(120s)) << read(root_ + "/stderr.txt");
  }

  // Ctrl+C, as a user's console would send it: the program ends its runs and writes its file.
  void stop() {
    ASSERT_EQ(program_->stop(SIGINT), 0) << read(root_ + "/stderr.txt");
    program_.reset();
  }

  json call(const std::string& method, const json& args) {
    auto reply = program_->call(method, args);
    EXPECT_EQ(reply.status, 200) << method << ": " << reply.body.dump();
    return reply.body["result"];
  }

  json row(const std::string& id) {
    for (const auto& r : call("ListTaskRows", json::array())) {
      if (r["id"] == id) return r;
    }
    return nullptr;
  }

  // Polls the list until the task has the status; its row then.
  json waitStatus(const std::string& id, const std::string& status,
                  std::chrono::seconds patience = 120s) {
    const auto until = std::chrono::steady_clock::now() + patience;
    json r;
    while (std::chrono::steady_clock::now() < until) {
      r = row(id);
      if (r.is_object() && r["status"] == status) return r;
      std::this_thread::sleep_for(100ms);
    }
    ADD_FAILURE() << "task " << id << " never became " << status << ": " << r.dump();
    return r;
  }

  std::string exe_;
  std::string root_;
  std::unique_ptr<Program> program_;
};

TEST_F(WineProgramTest, TasksWithChineseNamesRunPauseResumeAndSurviveARestart) {
  const fs::path src = fs::path(root_) / "源目录";
  write(src / "子目录" / "文件一.txt", "第一个文件");
  write(src / "报告.md", "# 报告");
  const fs::path lone = fs::path(root_) / "单个" / "照片.jpg";
  write(lone, std::string(100'000, 'x'));
  const fs::path many = fs::path(root_) / "很多文件";
  for (int i = 0; i < 3000; ++i)
    write(many / ("d" + std::to_string(i % 10)) / (std::to_string(i) + ".txt"), "x");

  start();
  if (HasFatalFailure()) return;

  // A folder task.
  const fs::path dst = fs::path(root_) / "目标";
  const json folder = call("AddFolderTask", {"中文任务", onZ(src), onZ(dst), json::object()});
  const std::string folderId = folder["id"];
  call("RunTaskNow", {folderId});
  EXPECT_EQ(waitStatus(folderId, "done")["doneCount"], 2);
  EXPECT_EQ(read(dst / "子目录" / "文件一.txt"), "第一个文件");
  EXPECT_EQ(read(dst / "报告.md"), "# 报告");

  // A file-list task, renaming on the way.
  const fs::path filesDst = fs::path(root_) / "文件目标";
  const json item = {
      {"sourcePath", onZ(lone)}, {"targetDir", onZ(filesDst)}, {"newName", "新名字.jpg"}};
  const json files = call("AddFilesTask", {"文件任务", json::array({item}), json::object()});
  const std::string filesId = files["id"];
  call("RunTaskNow", {filesId});
  waitStatus(filesId, "done");
  EXPECT_EQ(fs::file_size(filesDst / "新名字.jpg"), 100'000u);

  // Pause and resume a longer run.
  const fs::path manyDst = fs::path(root_) / "很多目标";
  const std::string manyId =
      call("AddFolderTask", {"暂停任务", onZ(many), onZ(manyDst), json::object()})["id"];
  call("RunTaskNow", {manyId});
  call("PauseTask", {manyId});
  const json paused = waitStatus(manyId, "paused");
  EXPECT_LT(paused["doneCount"].get<int>(), 3000);
  call("ResumeTask", {manyId});
  EXPECT_EQ(waitStatus(manyId, "done", 300s)["doneCount"], 3000);

  // The task file is read again after a restart.
  stop();
  start();
  if (HasFatalFailure()) return;
  for (const auto& [id, count] : {std::pair{folderId, 2}, {filesId, 0}, {manyId, 3000}}) {
    const json r = row(id);
    ASSERT_TRUE(r.is_object()) << id;
    EXPECT_EQ(r["status"], "done") << id;
    if (count > 0) {
      EXPECT_EQ(r["doneCount"], count) << id;
    }
  }
  EXPECT_EQ(row(folderId)["name"], "中文任务");
  stop();
}

// Names Windows' own rules refuse, which the long-path prefix would make literally: refused
// at creation with the name, and nothing made on the disk.
TEST_F(WineProgramTest, NamesWindowsCannotHoldAreRefusedAndNothingIsMade) {
  const fs::path src = fs::path(root_) / "src";
  write(src / "a.txt", "a");
  start();
  if (HasFatalFailure()) return;
  const size_t tasksBefore = call("ListTasks", json::array()).size();
  const fs::path out = fs::path(root_) / "out";
  const std::string outZ = onZ(out);
  auto refused = [&](const std::string& method, const json& args) {
    auto reply = program_->call(method, args);
    EXPECT_EQ(reply.status, 422) << method << " " << args.dump() << ": " << reply.body.dump();
    return reply.body.value("error", "");
  };
  const std::string bad = "文件名在 Windows 上无效: ";
  // The target folder, and the name the element carries in the text.
  const std::pair<const char*, const char*> folders[] = {
      {"CON", "CON"},
      {"nul.txt", "nul.txt"},
      {"AUX\\x", "AUX"},
      {"COM1", "COM1"},
      {"trail.", "trail."},
      {"spdir \\x", "spdir "},
      {"a.txt:evil", "a.txt:evil"},
      {"ok\\lpt3.d\\x", "lpt3.d"},
  };
  for (const auto& [target, name] : folders) {
    EXPECT_EQ(refused("AddFolderTask", {"", onZ(src), outZ + "\\" + target, json::object()}),
              bad + name);
    const json entry = {{"sourcePath", onZ(src / "a.txt")}, {"targetDir", outZ + "\\" + target}};
    EXPECT_EQ(refused("AddFilesTask", {"", json::array({entry}), json::object()}), bad + name);
  }
  // New names: Windows' rules, and the characters no file name may hold.
  const std::pair<const char*, std::string> newNames[] = {
      {"CON", bad + "CON"},
      {"nul.txt", bad + "nul.txt"},
      {"COM1", bad + "COM1"},
      {"trail.", bad + "trail."},
      {"a.txt:evil", "新文件名含非法字符: a.txt:evil"},
      {"a\\b", "新文件名含非法字符: a\\b"},
      {"..", "新文件名无效: .."},
  };
  for (const auto& [name, text] : newNames) {
    const json entry = {{"sourcePath", onZ(src / "a.txt")}, {"targetDir", outZ}, {"newName", name}};
    EXPECT_EQ(refused("AddFilesTask", {"", json::array({entry}), json::object()}), text);
  }
  EXPECT_FALSE(fs::exists(out)) << "made under " << out;
  EXPECT_EQ(call("ListTasks", json::array()).size(), tasksBefore);

  // A list refused at its second entry leaves no folder for its first.
  const json twice = {{"sourcePath", onZ(src / "a.txt")},
                      {"targetDir", onZ(out / "e3" / "case" / "T")}};
  EXPECT_EQ(refused("AddFilesTask", {"", json::array({twice, twice}), json::object()}),
            "多个文件的目标路径相同: " + onZ(out / "e3" / "case" / "T" / "a.txt"));
  EXPECT_FALSE(fs::exists(out)) << "made under " << out;

  // A drive's root as the source is named after its drive.
  const json drive =
      call("AddFolderTask", {"", "Z:\\", "C:\\velmorin-drive-target", json::object()});
  EXPECT_EQ(drive["name"], "Z 盘");
  call("DeleteTask", json::array({drive["id"]}));
  stop();
}

}  // namespace
}  // namespace velmorin::testing
