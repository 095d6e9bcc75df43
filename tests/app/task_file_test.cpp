// The task file from the App's side: an unreadable one is set aside and told to the page
// once at start, one with a byte-order mark reads, and a created task is on disk before
// its creation answers.
#include <filesystem>

#include "support.hpp"

namespace velmorin::app::testing {
namespace {

namespace fs = std::filesystem;

std::string setAsideNotice(const std::string& name) {
  return "任务文件无法读取，已另存为 " + name + "，任务列表从空开始";
}

// One start and end of the program over a task file holding `content`: the texts of the
// "app:notice" events the start gave.
std::vector<std::string> startOver(const Sandbox& box, const std::string& content) {
  fs::create_directories(box.dataDir());
  writeFile(box.dataDir() + "/tasks.json", content);
  FakeHost host;
  std::vector<std::string> texts;
  {
    App app;
    EXPECT_TRUE(app.Startup(host, copier::RunContext::Background()));
    EXPECT_EQ(app.ListTasks().size(), 0u);
    app.Shutdown();
  }
  for (const auto& e : host.eventsNamed("app:notice")) {
    texts.push_back(e.payload.get<std::string>());
  }
  return texts;
}

TEST(TaskFileAtStart, TwoBadStartsInARowKeepBothFilesAndTellEachOnce) {
  Sandbox box;
  const std::string first = R"({"version":1,"tasks":[{"id":"a","scheduleAt":"明天"}]})";
  const std::string second = R"({"version":1,"tasks":[]} and then some)";
  EXPECT_EQ(startOver(box, first), std::vector{setAsideNotice("tasks.json.bak")});
  EXPECT_EQ(startOver(box, second), std::vector{setAsideNotice("tasks.json.bak.1")});
  EXPECT_EQ(readFile(box.dataDir() + "/tasks.json.bak"), first);
  EXPECT_EQ(readFile(box.dataDir() + "/tasks.json.bak.1"), second);
}

// The notice waits for the page: emitted during Startup, before any page has connected,
// it is among the events the bridge holds for the first page.
TEST_F(AppFixture, TheNoticeIsGivenAtStartupBeforeThePageIsReady) {
  fs::create_directories(box_.dataDir());
  writeFile(box_.dataDir() + "/tasks.json", "\xEF\xBB\xBF{\"version\":1,\"tasks\":[null]}");
  start();
  auto notices = host_.eventsNamed("app:notice");
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].payload, setAsideNotice("tasks.json.bak"));
  app().DomReady();
  EXPECT_EQ(host_.eventsNamed("app:notice").size(), 1u);
}

TEST_F(AppFixture, AFileWithAByteOrderMarkKeepsItsTasksAndTellsNothing) {
  fs::create_directories(box_.dataDir());
  writeFile(
      box_.dataDir() + "/tasks.json",
      "\xEF\xBB\xBF{\"version\":1,\"tasks\":[{\"id\":\"00000000000000aa\",\"name\":\"旧任务\","
      "\"type\":\"folder\",\"status\":\"done\"}]}");
  start();
  auto tasks = ok("ListTasks");
  ASSERT_EQ(tasks.size(), 1u);
  EXPECT_EQ(tasks[0]["name"], "旧任务");
  EXPECT_TRUE(host_.eventsNamed("app:notice").empty());
  EXPECT_FALSE(fs::exists(box_.dataDir() + "/tasks.json.bak"));
}

TEST_F(AppFixture, AGoodStartTellsNothing) {
  start();
  app().DomReady();
  EXPECT_TRUE(host_.eventsNamed("app:notice").empty());
}

class Creation : public AppFixture, public ::testing::WithParamInterface<std::string> {
 protected:
  json args() {
    const std::string src = tree("src", {{"a.txt", "a"}});
    if (GetParam() == "AddFolderTask") {
      return json::array({"新任务", src, box_.path("dst"), json::object()});
    }
    return json::array({"新任务",
                        {{{"sourcePath", src + "/a.txt"}, {"targetDir", box_.path("dst")}}},
                        json::object()});
  }
};

// Read straight from the disk while the store stays open: no later write of the loop or of
// the end can be what put it there.
TEST_P(Creation, TheTaskIsInTheFileWhenTheCallAnswers) {
  start();
  const json task = ok(GetParam(), args());
  const json file = json::parse(readFile(box_.dataDir() + "/tasks.json"));
  ASSERT_EQ(file["tasks"].size(), 1u);
  EXPECT_EQ(file["tasks"][0]["id"], task["id"]);
  EXPECT_EQ(file["tasks"][0]["name"], "新任务");
  EXPECT_EQ(file["tasks"][0], task);
}

TEST_P(Creation, AFailedWriteRefusesTheTaskAndKeepsNoneOfIt) {
  start();
  const std::string before = readFile(box_.dataDir() + "/tasks.json");
  fs::create_directories(box_.dataDir() + "/tasks.json.tmp/x");  // stops writes, even as root
  const std::string text = rejected(GetParam(), args());
  EXPECT_NE(text.find("tasks.json.tmp"), std::string::npos) << text;
  EXPECT_EQ(ok("ListTasks"), json::array());
  EXPECT_EQ(readFile(box_.dataDir() + "/tasks.json"), before);

  fs::remove_all(box_.dataDir() + "/tasks.json.tmp");
  const json task = ok(GetParam(), args());
  EXPECT_EQ(json::parse(readFile(box_.dataDir() + "/tasks.json"))["tasks"], json::array({task}));
}

INSTANTIATE_TEST_SUITE_P(Methods, Creation, ::testing::Values("AddFolderTask", "AddFilesTask"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace velmorin::app::testing
