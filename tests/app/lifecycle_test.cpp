// The lifecycle: page-ready (autostart, recovery and "app:recover"), the quit question,
// settings with the autostart entry, the window methods and the update calls.
#include <filesystem>
#include <future>

#include "support.hpp"

namespace velmorin::app::testing {
namespace {

namespace fs = std::filesystem;

// The entry's presence stands for the autostart state in these tests, so each check looks for this
// file in the sandbox rather than asking the app.
std::string autostartFile(const Sandbox& box) {
  return box.path("config/autostart/velmorin.desktop");
}

// The parameter is the autoRunPlans setting. Both cases begin with the same task left running, so
// a difference in outcome comes from the setting alone.
class Recovery : public AppFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(Recovery, MarksRunningTasksInterruptedAndOffersThemWhenAsked) {
  const bool autoRunPlans = GetParam();
  // The earlier run's files have to exist before start(), since recovery works from what the app
  // finds on disk.
  previousRun(box_, model::TaskStatus::Running, autoRunPlans);
  start();
  app().DomReady();

  auto recover = host_.eventsNamed("app:recover");
  if (autoRunPlans) {
    // These size checks stop the test, because indexing an empty vector below would be undefined
    // behaviour.
    ASSERT_EQ(recover.size(), 1u);
    ASSERT_EQ(recover[0].payload.size(), 1u);
    EXPECT_EQ(recover[0].payload[0]["id"], "00000000000000aa");
    EXPECT_EQ(recover[0].payload[0]["status"], "interrupted");
    EXPECT_EQ(recover[0].payload[0]["doneKeys"], json::array({"a.txt"}));
  } else {
    EXPECT_TRUE(recover.empty());
  }
  // Read outside the branch on purpose: the task becomes "interrupted" on disk under either
  // setting, which decides only whether the page is offered the task.
  auto file = json::parse(readFile(box_.dataDir() + "/tasks.json"));
  EXPECT_EQ(file["tasks"][0]["status"], "interrupted");
  EXPECT_FALSE(fs::exists(autostartFile(box_)));  // AutoStart was off
}

INSTANTIATE_TEST_SUITE_P(AutoRunPlans, Recovery, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "On" : "Off"; });

// What the App is handed replaces what it would find itself.
class CountedShutdown final : public scheduler::ShutdownService {
 public:
  Status ScheduleShutdown(int) override { return {}; }
  Status AbortShutdown() override {
    // Counting is all the fake does. The empty Status it returns is taken as success, which is why
    // ok("CancelShutdown") passes.
    ++aborts;
    return {};
  }
  int aborts = 0;
};

TEST_F(AppFixture, AHandedDataFolderAndShutdownServiceAreTheOnesUsed) {
  CountedShutdown shutdown;
  start({.dataDir = box_.path("elsewhere"), .shutdown = &shutdown});
  const std::string id = addFolderTask(tree("src", {{"a.txt", "a"}}), box_.path("dst"));
  ok("CancelShutdown");
  EXPECT_EQ(shutdown.aborts, 1);
  EXPECT_EQ(box_.shutdownLog(), "");  // the system's program was not asked
  EXPECT_EQ(json::parse(readFile(box_.path("elsewhere/tasks.json")))["tasks"][0]["id"], id);
  // The default folder must stay without a task file; finding the task in "elsewhere" alone would
  // not rule out a second copy here.
  EXPECT_FALSE(fs::exists(box_.dataDir() + "/tasks.json"));
}

TEST(AppStart, AStoreThatCannotBeMadeFailsTheStartAndShutdownStillEndsIt) {
  Sandbox box;
  // A regular file takes the place of the data folder's parent, so creating the folder below it
  // fails even for a user with full rights.
  writeFile(box.path("blocker"), "");
  FakeHost host;
  App app({.dataDir = box.path("blocker/velmorin")});
  auto started = app.Startup(host, copier::RunContext::Background());
  ASSERT_FALSE(started);
  EXPECT_TRUE(started.error().message().starts_with("init store: ")) << started.error().message();
  app.Shutdown();
  // After a failed start and a Shutdown, a page call still gets an ordinary rejection.
  EXPECT_EQ(app.Call("ListTasks", json::array()).kind, bridge::CallReply::Kind::Rejected);
}

TEST_F(AppFixture, NothingToRecoverSendsNoEventAndAppliesAutostart) {
  start();
  app().DomReady();
  EXPECT_TRUE(host_.eventsNamed("app:recover").empty());
  // The default setting is on.
  EXPECT_NE(readFile(autostartFile(box_)).find("Exec="), std::string::npos);
}

TEST_F(AppFixture, SettingsAreWrittenThenTheAutostartEntryFollows) {
  start();
  // With nothing saved yet, the defaults come back: autostart on, autoRunPlans off.
  EXPECT_EQ(ok("GetSettings"), (json{{"autoStart", true}, {"autoRunPlans", false}}));

  ok("SaveSettings", json::array({{{"autoStart", true}, {"autoRunPlans", true}}}));
  EXPECT_TRUE(fs::exists(autostartFile(box_)));
  EXPECT_EQ(json::parse(readFile(box_.dataDir() + "/settings.json")),
            (json{{"autoStart", true}, {"autoRunPlans", true}}));

  // A save replaces the settings as a whole and does not merge. autoStart was true one step
  // earlier, yet leaving it out turns it off and removes the entry.
  ok("SaveSettings", json::array({{{"autoRunPlans", true}}}));  // autoStart missing: false
  EXPECT_FALSE(fs::exists(autostartFile(box_)));
  EXPECT_EQ(ok("GetSettings"), (json{{"autoStart", false}, {"autoRunPlans", true}}));
  EXPECT_EQ(json::parse(readFile(box_.dataDir() + "/settings.json"))["autoStart"], false);
}

TEST_F(AppFixture, SettingsWriteFailureLeavesAutostartAlone) {
  start();
  ok("SaveSettings", json::array({{{"autoStart", true}}}));
  // A folder where the settings file's temporary goes makes the write fail.
  fs::create_directories(box_.dataDir() + "/settings.json.tmp/x");
  // The entry made by the first save must survive, because a setting that could not be stored must
  // not take effect on the system.
  auto text = rejected("SaveSettings", json::array({{{"autoStart", false}}}));
  EXPECT_FALSE(text.empty());
  EXPECT_TRUE(fs::exists(autostartFile(box_)));
}

TEST_F(AppFixture, QuitWithoutARunningTaskAsksNothing) {
  start();
  EXPECT_FALSE(app().BeforeClose());
  EXPECT_TRUE(host_.questions().empty());
}

// BeforeClose returns true to hold the window open and false to let it close.
TEST_F(AppFixture, QuitWhileATaskRunsAsksEveryTimeUntilYes) {
  WaitingEngine engine;
  start({.engine = &engine});
  const std::string id = addFolderTask(tree("src", {}), box_.path("dst"));
  ok("RunTaskNow", json::array({id}));
  // The quit is asked about only once the engine is inside the run; otherwise the result would
  // depend on thread timing.
  ASSERT_TRUE(engine.waitEntered());

  host_.answer(shell::Answer::No);
  EXPECT_TRUE(app().BeforeClose());
  EXPECT_TRUE(app().BeforeClose());
  // A "No" is not remembered: two attempts to close give two questions.
  ASSERT_EQ(host_.questions().size(), 2u);
  EXPECT_EQ(host_.questions()[0],
            "Velmorin|有任务正在执行，确定退出吗？\n退出后可重启软件从断点继续执行。");

  host_.answer(shell::Answer::Yes);
  EXPECT_FALSE(app().BeforeClose());
  // Once decided, no question again.
  EXPECT_FALSE(app().BeforeClose());
  // Two questions answered "No" and one answered "Yes" make three; the fourth call to BeforeClose
  // adds none.
  EXPECT_EQ(host_.questions().size(), 3u);

  // Shutdown ends the run and writes it "interrupted".
  app().Shutdown();
  EXPECT_EQ(json::parse(readFile(box_.dataDir() + "/tasks.json"))["tasks"][0]["status"],
            "interrupted");
}

TEST_F(AppFixture, AFailingDialogLetsTheQuitThrough) {
  WaitingEngine engine;
  start({.engine = &engine});
  ok("RunTaskNow", json::array({addFolderTask(tree("src", {}), box_.path("dst"))}));
  ASSERT_TRUE(engine.waitEntered());
  // nullopt stands for a dialog that produced no answer. It counts as consent, so a broken dialog
  // cannot keep the program open.
  host_.answer(std::nullopt);
  EXPECT_FALSE(app().BeforeClose());
  EXPECT_EQ(host_.questions().size(), 1u);
}

TEST_F(AppFixture, QuitAppDecidesTheQuitWithoutAQuestion) {
  WaitingEngine engine;
  start({.engine = &engine});
  ok("RunTaskNow", json::array({addFolderTask(tree("src", {}), box_.path("dst"))}));
  ASSERT_TRUE(engine.waitEntered());
  ok("QuitApp");
  EXPECT_EQ(host_.quits.load(), 1);
  // The task is still running here, so without the decision made by QuitApp this call would ask.
  EXPECT_FALSE(app().BeforeClose());
  EXPECT_TRUE(host_.questions().empty());
}

TEST_F(AppFixture, WindowAndVersionMethods) {
  start();
  ok("MinimizeToTray");
  EXPECT_EQ(host_.hides.load(), 1);
  EXPECT_EQ(ok("GetAppVersion"), VELMORIN_VERSION);
}

TEST_F(AppFixture, ShutdownWaitsForCallsInFlightAndRefusesLaterOnes) {
  start();
  std::promise<void> picking;
  std::promise<void> answered;
  // share() makes the captured future copyable, and with it the lambda; a plain std::future can
  // only be moved.
  host_.whilePicking = [&, answer = answered.get_future().share()] {
    picking.set_value();
    answer.wait();
  };
  auto pick =
      std::async(std::launch::async, [&] { return call("SelectFolder", json::array({"源目录"})); });
  // Shutdown may start only once the call is inside the picker. If it came first, the call would
  // be refused instead of waited for.
  picking.get_future().wait();
  auto down = std::async(std::launch::async, [&] { app().Shutdown(); });
  // A slow machine cannot make this check fail, since Shutdown has to stay blocked until the
  // picker is answered.
  EXPECT_EQ(down.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout)
      << "Shutdown went on under a page call";
  answered.set_value();
  down.get();
  // The reply text is JSON, so the picked path keeps its quotes.
  EXPECT_EQ(pick.get().text, "\"/picked\"");

  // A page, tray or test thread that calls once the program is ending gets an answer, not
  // a host that is gone.
  for (const char* method : {"QuitApp", "MinimizeToTray", "SelectFolder", "ListTasks"}) {
    EXPECT_EQ(rejected(method,
                       method == std::string("SelectFolder") ? json::array({"t"}) : json::array()),
              "程序正在退出")
        << method;
  }
  // Zero counts show that the refused calls stopped before reaching the host.
  EXPECT_EQ(host_.quits.load(), 0);
  EXPECT_EQ(host_.hides.load(), 0);
}

TEST_F(AppFixture, UpdateFailuresReachThePageAsText) {
  // Nothing listens on port 1 of the loopback address.
  start({.update = {.baseUrl = "http://127.0.0.1:1"}});
  auto text = rejected("CheckUpdate", json::array());
  EXPECT_TRUE(text.starts_with("无法连接升级服务器: ")) << text;

  // The call itself succeeds although the download cannot; the failure arrives later as an event,
  // hence the wait.
  ok("StartUpdate");
  ASSERT_TRUE(host_.waitFor([](const FakeHost::Event& e) { return e.name == "update:error"; }));
  auto error = host_.eventsNamed("update:error")[0].payload;
  ASSERT_TRUE(error.is_string());
  EXPECT_TRUE(error.get<std::string>().starts_with("下载失败: ")) << error;
  EXPECT_EQ(host_.eventsNamed("update:stage")[0].payload, "正在下载升级包...");
}

}  // namespace
}  // namespace velmorin::app::testing
