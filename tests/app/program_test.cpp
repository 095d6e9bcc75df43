// The real program, started as a process in a sandbox and driven over its bridge: a failed
// start, a start with FIFOs where its files go, one folder task from creation to "done"
// with its events, a task created just before a kill, a run cut short by a kill and recorded
// at the next start, and the offer to continue a task that a previous run left "running".
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/app.hpp"
#include "app/texts.hpp"
#include "program.hpp"
#include "support.hpp"
#include "support/fifo.hpp"

namespace velmorin::app::testing {
namespace {

namespace fs = std::filesystem;

// Each test gets a fresh sandbox whose environment the started program works in, so files and
// variables meant for the start must be in place before launch(). The usual course is launch(),
// readListeningLine(), calls and events over the bridge, then terminate(), and only after that a
// look at what is on disk.
class ProgramTest : public ::testing::Test {
 protected:
  // Port 0 leaves the choice of a free port to the system, so a test has to read the listening
  // line before it can make a call. Error output goes to a sandbox file that stderrLines() reads.
  std::unique_ptr<Program> launch() {
    return std::make_unique<Program>(
        VELMORIN_BINARY, std::vector<std::string>{"--headless", "--no-browser", "--port", "0"},
        std::vector<std::string>{}, box_.path("stderr"));
  }
  // Reads the file as it is at the moment of the call, so the process should have ended first. An
  // empty file gives no lines, and a last line without a newline still counts.
  std::vector<std::string> stderrLines() {
    std::istringstream in(readFile(box_.path("stderr")));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // Outlives the program of a test, which is a local of the test body and so is destroyed before
  // the fixture.
  Sandbox box_;
};

TEST_F(ProgramTest, AStoreThatCannotBeMadeEndsTheStartWithStatusOne) {
  // The data folder would have to live below a regular file.
  writeFile(box_.path("blocker"), "");
  ScopedEnv config("XDG_CONFIG_HOME", box_.path("blocker/config"));
  auto program = launch();
  EXPECT_EQ(program->wait(), 1);

  auto lines = stderrLines();
  ASSERT_FALSE(lines.empty());
  // The local date and time, then the message: "2026/12/15 09:30:00 init store: ..."
  auto stamped = [](const std::string& line) {
    constexpr std::string_view shape = "0000/00/00 00:00:00 ";
    if (line.size() <= shape.size()) return false;
    for (size_t i = 0; i < shape.size(); ++i) {
      const bool digit = line[i] >= '0' && line[i] <= '9';
      if (shape[i] == '0' ? !digit : line[i] != shape[i]) return false;
    }
    return true;
  };
  bool storeLine = false;
  for (const auto& line : lines) {
    EXPECT_TRUE(stamped(line)) << line;
    storeLine = storeLine || line.find(" init store: ") == 19;
  }
  EXPECT_TRUE(storeLine) << readFile(box_.path("stderr"));
}

// Opening a FIFO for reading normally blocks until a writer appears, so a start that opened these
// paths like plain files would hang here.
TEST_F(ProgramTest, FifosWhereItsFilesGoDoNotHoldUpTheStart) {
  fs::create_directories(box_.dataDir());
  const std::string tasks = box_.dataDir() + "/tasks.json";
  const std::string settings = box_.dataDir() + "/settings.json";
  ASSERT_TRUE(velmorin::testing::makeFifo(tasks));
  ASSERT_TRUE(velmorin::testing::makeFifo(settings));
  writeFile(box_.path("src/a.txt"), "alpha");
  auto program = launch();
  ASSERT_TRUE(program->readListeningLine()) << "no start: " << readFile(box_.path("stderr"));

  // A FIFO in place of the task file counts as having no tasks, and one in place of the settings
  // gives the default values below.
  EXPECT_EQ(program->call("ListTasks").body, (json{{"result", json::array()}}));
  EXPECT_EQ(program->call("GetSettings").body,
            (json{{"result", {{"autoStart", true}, {"autoRunPlans", false}}}}));
  auto added = program->call("AddFolderTask",
                             json::array({"", box_.path("src"), box_.path("dst"), json::object()}));
  ASSERT_EQ(added.status, 200) << added.body;
  EXPECT_EQ(program->terminate(), 0);

  // The task file was replaced by the store's write; the settings, never written, were
  // left alone.
  ASSERT_EQ(fs::symlink_status(tasks).type(), fs::file_type::regular);
  // The check above must stay an ASSERT placed before this read: reading a path that is still a
  // FIFO could block for good.
  EXPECT_EQ(json::parse(readFile(tasks))["tasks"][0]["id"], added.body["result"]["id"]);
  EXPECT_TRUE(velmorin::testing::isFifo(settings));
}

TEST_F(ProgramTest, AFolderTaskRunsOverTheBridgeWithItsEventsInOrder) {
  writeFile(box_.path("src/a.txt"), "alpha");
  writeFile(box_.path("src/d/b.txt"), "beta");
  auto program = launch();
  ASSERT_TRUE(program->readListeningLine()) << program->firstLine();
  ASSERT_TRUE(program->openEvents());

  auto bad = program->call(
      "AddFolderTask", json::array({"", box_.path("src"), box_.path("dst"), {{"mode", "OneWay"}}}));
  EXPECT_EQ(bad.status, 422);
  EXPECT_EQ(bad.body, (json{{"error", "非法比较模式: OneWay"},
                            {"code", "badOptions"},
                            {"field", "options"},
                            {"index", -1}}));

  auto added = program->call("AddFolderTask",
                             json::array({"", box_.path("src"), box_.path("dst"), json::object()}));
  ASSERT_EQ(added.status, 200) << added.body;
  const std::string id = added.body["result"]["id"];
  EXPECT_EQ(program->call("GetTaskFileLog", json::array({id})).body, (json{{"result", nullptr}}));
  // As a page that shows the task's live log: its file events come too.
  ASSERT_TRUE(program->watch(id));
  EXPECT_EQ(program->call("RunTaskNow", json::array({id})).body, (json{{"result", nullptr}}));

  auto done = [&](const Program::Event& e) {
    return e.name == "task:status" && e.payload["taskId"] == id && e.payload["status"] == "done";
  };
  ASSERT_TRUE(program->waitEvent(done));

  std::vector<std::string> order;  // the task's events, runs of the same name folded
  for (const auto& e : program->events()) {
    if (!e.name.starts_with("task:") || e.payload["taskId"] != id) continue;
    std::string step =
        e.name == "task:status" ? "status:" + e.payload["status"].get<std::string>() : e.name;
    if (order.empty() || order.back() != step) order.push_back(step);
  }
  ASSERT_GE(order.size(), 3u);
  EXPECT_EQ(order.front(), "status:running");
  EXPECT_EQ(order.back(), "status:done");
  EXPECT_NE(std::find(order.begin(), order.end(), "task:file"), order.end());
  EXPECT_NE(std::find(order.begin(), order.end(), "task:progress"), order.end());

  EXPECT_EQ(readFile(box_.path("dst/a.txt")), "alpha");
  EXPECT_EQ(readFile(box_.path("dst/d/b.txt")), "beta");
  auto list = program->call("ListTasks").body["result"];
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["status"], "done");
  EXPECT_EQ(list[0]["stats"]["filesDone"], 2);

  EXPECT_EQ(program->call("ProcessDrop", json::array({{box_.path("src")}, "files"})).body["result"],
            (json{{"dirs", nullptr}, {"files", {box_.path("src/a.txt")}}}));
  EXPECT_EQ(
      program->call("ProcessDrop", json::array({{box_.path("src")}, "folder"})).body["result"],
      (json{{"dirs", {box_.path("src")}}, {"files", nullptr}}));
  EXPECT_EQ(program->call("RunTaskNow", json::array()).status, 400);

  EXPECT_EQ(program->terminate(), 0);
  auto file = json::parse(readFile(box_.dataDir() + "/tasks.json"));
  EXPECT_EQ(file["tasks"][0]["status"], "done");
}

// A task the program has answered for exists, whatever comes after: here a kill 50 ms
// later, well before the next write of the task file would have come.
TEST_F(ProgramTest, ATaskCreatedJustBeforeAKillIsThereAfterTheRestart) {
  writeFile(box_.path("src/a.txt"), "alpha");
  auto program = launch();
  ASSERT_TRUE(program->readListeningLine()) << program->firstLine();
  auto added = program->call("AddFolderTask",
                             json::array({"", box_.path("src"), box_.path("dst"), json::object()}));
  ASSERT_EQ(added.status, 200) << added.body;
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(program->stop(SIGKILL), -1);

  program = launch();
  ASSERT_TRUE(program->readListeningLine()) << program->firstLine();
  auto list = program->call("ListTasks").body["result"];
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["id"], added.body["result"]["id"]);
  EXPECT_EQ(list[0]["sourceDir"], box_.path("src"));
  EXPECT_EQ(program->terminate(), 0);
}

// A kill in the middle of a run: the next start records the run as "interrupted", with the
// start and the counts the task file held when the program died.
TEST_F(ProgramTest, ARunCutShortByAKillIsRecordedAtTheNextStart) {
  // Enough small files that the run is still going well after the task file shows it.
  for (int d = 0; d < 40; ++d) {
    const std::string dir = box_.path("src/d" + std::to_string(d));
    fs::create_directories(dir);
    for (int f = 0; f < 1000; ++f) std::ofstream(dir + "/f" + std::to_string(f));
  }
  auto program = launch();
  ASSERT_TRUE(program->readListeningLine()) << program->firstLine();
  auto added = program->call("AddFolderTask",
                             json::array({"", box_.path("src"), box_.path("dst"), json::object()}));
  ASSERT_EQ(added.status, 200) << added.body;
  const std::string id = added.body["result"]["id"];
  ASSERT_EQ(program->call("RunTaskNow", json::array({id})).status, 200);

  // Killed once the task file holds the run with some files copied.
  json stored;
  const auto deadline = std::chrono::steady_clock::now() + kGuard;
  while (std::chrono::steady_clock::now() < deadline) {
    auto file = json::parse(readFile(box_.dataDir() + "/tasks.json"), nullptr, false);
    if (!file.is_discarded() && file["tasks"][0]["status"] == "running" &&
        file["tasks"][0].contains("run") && file["tasks"][0]["run"]["copied"] > 0) {
      stored = file["tasks"][0];
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(program->stop(SIGKILL), -1);
  ASSERT_TRUE(stored.is_object()) << "the task file never showed the run";
  const int64_t copied = stored["run"]["copied"];
  ASSERT_LT(copied, 40'000) << "the run ended before the kill";
  RecordProperty("copiedAtKill", std::to_string(copied));

  program = launch();
  ASSERT_TRUE(program->readListeningLine()) << program->firstLine();
  EXPECT_EQ(program->call("ListRunHistory", json::array({id, 10})).body["result"], json::array());
  // The first page to subscribe makes the page-ready step, and with it the recovery, run.
  ASSERT_TRUE(program->openEvents());
  json runs;
  while (std::chrono::steady_clock::now() < deadline) {
    runs = program->call("ListRunHistory", json::array({id, 10})).body["result"];
    if (!runs.empty()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_EQ(runs.size(), 1u) << runs;
  EXPECT_EQ(runs[0]["outcome"], "interrupted");
  EXPECT_EQ(runs[0]["start"], stored["run"]["start"]);
  EXPECT_EQ(runs[0]["end"], stored["updatedAt"]);
  EXPECT_EQ(runs[0]["copied"], copied);
  auto list = program->call("ListTasks").body["result"];
  EXPECT_EQ(list[0]["status"], "interrupted");
  EXPECT_FALSE(list[0].contains("run"));
  EXPECT_EQ(program->terminate(), 0);
  // Once: the next start finds nothing left running.
  program = launch();
  ASSERT_TRUE(program->readListeningLine()) << program->firstLine();
  ASSERT_TRUE(program->openEvents());
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(program->call("ListRunHistory", json::array({id, 10})).body["result"].size(), 1u);
  EXPECT_EQ(program->terminate(), 0);
}

TEST_F(ProgramTest, ATaskLeftRunningIsOfferedAfterARestart) {
  previousRun(box_, model::TaskStatus::Running, true);
  auto program = launch();
  ASSERT_TRUE(program->readListeningLine()) << program->firstLine();
  // The first page to subscribe makes the page-ready step run.
  ASSERT_TRUE(program->openEvents());
  ASSERT_TRUE(program->waitEvent([](const Program::Event& e) { return e.name == "app:recover"; }));
  auto recover = program->events();
  auto it = std::find_if(recover.begin(), recover.end(),
                         [](const auto& e) { return e.name == "app:recover"; });
  ASSERT_EQ(it->payload.size(), 1u);
  EXPECT_EQ(it->payload[0]["id"], "00000000000000aa");
  EXPECT_EQ(it->payload[0]["status"], "interrupted");

  EXPECT_EQ(program->terminate(), 0);
  EXPECT_EQ(json::parse(readFile(box_.dataDir() + "/tasks.json"))["tasks"][0]["status"],
            "interrupted");
}

TEST_F(ProgramTest, BrowserModeHasNoWindowToRaiseAndSaysNothingOfIt) {
  auto program = launch();
  ASSERT_TRUE(program->readListeningLine()) << program->firstLine();
  // The first page to subscribe runs the page-ready step, which raises the window a little
  // later where there is one.
  ASSERT_TRUE(program->openEvents());
  // Waits past the delay with 700 ms to spare, so that a message about the window would have been
  // written by the time the output is read.
  std::this_thread::sleep_for(ForegroundDelay + std::chrono::milliseconds(700));
  EXPECT_EQ(program->terminate(), 0);
  EXPECT_EQ(readFile(box_.path("stderr")).find(texts::DiagForeground), std::string::npos)
      << readFile(box_.path("stderr"));
}

}  // namespace
}  // namespace velmorin::app::testing
