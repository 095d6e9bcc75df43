// The task commands after creation: schedule, shutdown choice, deletion, file log, run
// controls, the pickers, cancelling a shutdown, and how page arguments are read.
#include <filesystem>

#include "support.hpp"

namespace velmorin::app::testing {
namespace {

// Reads the task file from disk instead of asking the app, so a test sees what has really been
// written. An unknown id gives JSON null, which lets a test check that a task is gone.
json storedTask(const Sandbox& box, const std::string& id) {
  auto file = json::parse(readFile(box.dataDir() + "/tasks.json"));
  for (const auto& t : file["tasks"]) {
    if (t["id"] == id) return t;
  }
  return nullptr;
}

struct ScheduleCase {
  const char* name;
  const char* when;
  json stored;  // what "scheduleAt" then holds
};

class Schedules : public AppFixture, public ::testing::WithParamInterface<ScheduleCase> {};

TEST_P(Schedules, AreWrittenAtOnce) {
  start();
  const std::string id = addFolderTask(tree("src", {}), box_.path("dst"));
  // A time is set first, so that the two clearing cases have something to clear; without it null
  // would be there from the start.
  ok("ScheduleTask", json::array({id, "2030-06-01T08:00:00+02:00"}));
  ok("ScheduleTask", json::array({id, GetParam().when}));
  // There is no wait before the read: the file has to be written by the time the call returns.
  EXPECT_EQ(storedTask(box_, id)["scheduleAt"], GetParam().stored);
  EXPECT_EQ(ok("ListTasks")[0]["scheduleAt"], GetParam().stored);
}

// A valid time is stored as the text given, with its fraction or offset: 11:04:05+08:00 is not
// turned into 03:04:05Z. A text that is empty or only spaces removes the schedule and is stored as
// null.
INSTANTIATE_TEST_SUITE_P(
    Cases, Schedules,
    ::testing::Values(ScheduleCase{"utcWithFraction", "2025-01-02T03:04:05.678Z",
                                   "2025-01-02T03:04:05.678Z"},
                      ScheduleCase{"offsetKept", "2025-01-02T11:04:05+08:00",
                                   "2025-01-02T11:04:05+08:00"},
                      ScheduleCase{"blankClears", "  ", nullptr},
                      ScheduleCase{"emptyClears", "", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AppFixture, ScheduleRejectsBadTimesAndUnknownTasks) {
  start();
  const std::string id = addFolderTask(tree("src", {}), box_.path("dst"));
  // One text lacks the T and the offset, one has a space in front of an otherwise valid time, one
  // is no time at all. The second shows that times are not trimmed, although a text of only spaces
  // is taken as empty.
  for (const char* bad : {"2025-01-02 03:04:05", " 2025-01-02T03:04:05Z", "tomorrow"}) {
    auto text = rejected("ScheduleTask", json::array({id, bad}));
    EXPECT_TRUE(text.starts_with("时间格式错误: ") && text.size() > 19) << bad << ": " << text;
  }
  // The time is valid here, so only the unknown id can be the reason.
  EXPECT_EQ(rejected("ScheduleTask", json::array({"0123456789abcdef", "2025-01-02T03:04:05Z"})),
            "任务不存在");
  // None of the refused calls may have left a schedule on the task.
  EXPECT_EQ(ok("ListTasks")[0]["scheduleAt"], nullptr);
}

TEST_F(AppFixture, ShutdownChoiceCountsUnfinishedTasks) {
  start();
  const std::string src = tree("src", {{"f", "1"}});
  const std::string a = addFolderTask(src, box_.path("a"));
  EXPECT_EQ(ok("SetShutdownAfter", json::array({a, true})), false);  // the only unfinished one
  EXPECT_EQ(ok("CheckShutdownConflict"), false);
  EXPECT_EQ(storedTask(box_, a)["shutdownAfter"], true);

  const std::string b = addFolderTask(src, box_.path("b"));
  // The answer says whether another unfinished task exists when the choice is switched on: b is
  // still pending, so a shutdown after a would come before b has run.
  EXPECT_EQ(ok("SetShutdownAfter", json::array({a, true})), true);
  EXPECT_EQ(ok("CheckShutdownConflict"), true);
  EXPECT_EQ(ok("SetShutdownAfter", json::array({a, false})), false);  // off: always false
  EXPECT_EQ(storedTask(box_, a)["shutdownAfter"], false);

  // A finished task no longer counts.
  ok("RunTaskNow", json::array({b}));
  // The run goes on in the background after RunTaskNow has returned; the count changes only once b
  // is done.
  ASSERT_TRUE(host_.waitStatus(b, "done"));
  EXPECT_EQ(ok("SetShutdownAfter", json::array({a, true})), false);
  EXPECT_EQ(ok("CheckShutdownConflict"), false);

  EXPECT_EQ(rejected("SetShutdownAfter", json::array({"ffffffffffffffff", true})), "任务不存在");
}

TEST_F(AppFixture, DeletingARunningTaskCancelsItAndKeepsItDeleted) {
  WaitingEngine engine;
  // The waiting engine keeps the run from finishing by itself, so the deletion is sure to meet a
  // running task.
  start({.engine = &engine});
  const std::string id = addFolderTask(tree("src", {}), box_.path("dst"));
  const std::string other = addFolderTask(tree("src2", {}), box_.path("dst2"));
  ok("RunTaskNow", json::array({id}));
  // RunTaskNow may return before the engine is entered; deleting earlier would test a different
  // case.
  ASSERT_TRUE(engine.waitEntered());

  ok("DeleteTask", json::array({id}));
  EXPECT_EQ(storedTask(box_, id), nullptr);  // the task file was written at once
  // The run still reports its end although its task is gone. Waiting for it also makes the checks
  // below see the state after the run has wound up.
  ASSERT_TRUE(host_.waitStatus(id, "interrupted"));

  EXPECT_EQ(rejected("DeleteTask", json::array({id})), "任务不存在");
  auto list = ok("ListTasks");
  // The ending run must not put the deleted task back into the list.
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["id"], other);
}

TEST_F(AppFixture, FileLogHoldsTheRecordsOfAnUnfinishedRunElseNull) {
  WaitingEngine engine;
  start({.engine = &engine});
  const std::string id = addFolderTask(tree("src", {}), box_.path("dst"));
  EXPECT_EQ(ok("GetTaskFileLog", json::array({id})), nullptr);
  // An unknown id gives null here, where other calls refuse it as a missing task.
  EXPECT_EQ(ok("GetTaskFileLog", json::array({"nosuchtask"})), nullptr);

  ok("RunTaskNow", json::array({id}));
  ASSERT_TRUE(engine.waitEntered());
  ok("CancelTask", json::array({id}));
  ASSERT_TRUE(host_.waitStatus(id, "interrupted"));
  auto log = ok("GetTaskFileLog", json::array({id}));
  // The run was cancelled after its engine had recorded one file, and that record outlives the
  // interruption.
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0]["taskId"], id);
  EXPECT_EQ(log[0]["relPath"], "first.txt");
  EXPECT_EQ(log[0]["action"], "copied");

  ok("DeleteTask", json::array({id}));
  // The records go with their task.
  EXPECT_EQ(ok("GetTaskFileLog", json::array({id})), nullptr);
}

TEST_F(AppFixture, AFinishedRunLeavesItsTreeAndNoFileLog) {
  start();
  const std::string id = addFolderTask(tree("src", {{"a.txt", "aa"}, {"d/b.txt", "b"}}),
                                       box_.path("dst"));
  ok("RunTaskNow", json::array({id}));
  ASSERT_TRUE(host_.waitStatus(id, "done"));
  // Null, unlike after an interrupted run: once a run is done, only its totals remain in the
  // task's stats.
  EXPECT_EQ(ok("GetTaskFileLog", json::array({id})), nullptr);
  EXPECT_EQ(readFile(box_.path("dst/a.txt")), "aa");
  EXPECT_EQ(readFile(box_.path("dst/d/b.txt")), "b");
  EXPECT_EQ(ok("ListTasks")[0]["stats"]["filesDone"], 2);
}

TEST_F(AppFixture, RunControlsPassTheSchedulersTextsOn) {
  start();
  const std::string id = addFolderTask(tree("src", {}), box_.path("dst"));
  EXPECT_EQ(rejected("PauseTask", json::array({id})), "任务未在运行");
  EXPECT_EQ(rejected("CancelTask", json::array({id})), "任务未在运行");
  // A task that has never run is pending, and only a paused or interrupted one can be resumed.
  EXPECT_EQ(rejected("ResumeTask", json::array({id})), "仅暂停/中断的任务可继续执行");
  EXPECT_EQ(rejected("RunTaskNow", json::array({"0000000000000000"})), "任务不存在");
  // A restart needs no earlier run: it starts a pending task as well.
  ok("RestartTask", json::array({id}));
  EXPECT_TRUE(host_.waitStatus(id, "done"));
}

TEST_F(AppFixture, EventsOfARunReachThePageAsJson) {
  start();
  const std::string id = addFolderTask(tree("src", {{"a.txt", "abc"}}), box_.path("dst"));
  // Asks for a shutdown so that the run ends with an event of its own, which the wait below uses
  // as the sign that the earlier ones have arrived.
  ok("SetShutdownAfter", json::array({id, true}));
  ok("RunTaskNow", json::array({id}));
  ASSERT_TRUE(host_.waitFor([](const FakeHost::Event& e) { return e.name == "shutdown:scheduled"; }));

  auto events = host_.events();
  ASSERT_GE(events.size(), 4u);
  EXPECT_EQ(events.front().name, "task:status");
  EXPECT_EQ(events.front().payload, (json{{"taskId", id}, {"status", "running"}, {"error", ""}}));
  auto files = host_.eventsNamed("task:file");
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].payload["relPath"], "a.txt");
  EXPECT_EQ(files[0].payload["size"], 3);
  // Only the type is checked, as the time differs from run to run.
  EXPECT_TRUE(files[0].payload["at"].is_string());
  auto progress = host_.eventsNamed("task:progress");
  ASSERT_FALSE(progress.empty());
  // Progress may be reported several times; only the last report has to hold the full counts, one
  // file of 3 bytes.
  EXPECT_EQ(progress.back().payload["filesDone"], 1);
  EXPECT_EQ(progress.back().payload["bytesTotal"], 3);
  EXPECT_EQ(host_.eventsNamed("task:status").back().payload["status"], "done");
  EXPECT_EQ(host_.eventsNamed("shutdown:scheduled")[0].payload,
            (json{{"delaySec", 60}, {"taskId", id}}));
  // The 60 seconds announced to the page are passed to the system program as one minute.
  EXPECT_EQ(box_.shutdownLog(), "-P +1\n");
}

// A run's file events reach only a page that shows that task's live log; the run still
// records every file for the log the drawer asks for when it opens.
TEST_F(AppFixture, FileEventsGoOutOnlyForAWatchedTask) {
  start();
  const std::string other = addFolderTask(tree("other", {{"x.txt", "x"}}), box_.path("dst-other"));
  const std::string id = addFolderTask(
      tree("src", {{"a.txt", "a"}, {"b.txt", "b"}, {"c.txt", "c"}}), box_.path("dst"));
  // Watches a task that is not run, so each file event of the run has to be held back.
  host_.watchOnly(other);
  ok("RunTaskNow", json::array({id}));
  ASSERT_TRUE(host_.waitStatus(id, "done"));
  EXPECT_TRUE(host_.eventsNamed("task:file").empty());
  // The host is asked at least once for each of the three files, not just once when the run
  // starts.
  EXPECT_GE(host_.watchQuestions(), 3);
  EXPECT_FALSE(host_.eventsNamed("task:progress").empty());
  // Looks the task up by id, so the test does not depend on the order of the list.
  for (const auto& t : ok("ListTasks")) {
    if (t["id"] == id) {
      EXPECT_EQ(t["stats"]["filesDone"], 3);
    }
  }

  host_.watchOnly(id);
  // The first run has already ended in done, so the test waits for a file event instead, which
  // only this second run can give.
  ok("RestartTask", json::array({id}));
  // The files are handled in name order: c.txt comes last.
  ASSERT_TRUE(host_.waitFor([&](const FakeHost::Event& e) {
    return e.name == "task:file" && e.payload["relPath"] == "c.txt";
  }));
  auto files = host_.eventsNamed("task:file");
  // Exactly three: the events held back in the first run are not sent later.
  ASSERT_EQ(files.size(), 3u);
  for (const auto& f : files) EXPECT_EQ(f.payload["taskId"], id);
}

TEST_F(AppFixture, CancelShutdownAbortsThroughTheSystemProgram) {
  start();
  ok("CancelShutdown");
  EXPECT_EQ(box_.shutdownLog(), "-c\n");
}

TEST_F(AppFixture, PickersGoThroughTheShell) {
  start();
  EXPECT_EQ(ok("SelectFolder", json::array({"选择源目录"})), "/picked");
  EXPECT_EQ(ok("SelectFiles"), json::array({"/a", "/b"}));
  // The page gives a title only for the folder; the title for the files comes from the app.
  EXPECT_EQ(host_.pickerTitles(), (std::vector<std::string>{"选择源目录", "选择文件"}));
}

struct BadCall {
  const char* name;
  const char* method;
  json args;
};

class BadCalls : public AppFixture, public ::testing::WithParamInterface<BadCall> {};

TEST_P(BadCalls, AreRefusedAsBadArguments) {
  start();
  auto r = call(GetParam().method, GetParam().args);
  // BadArguments is kept apart from Rejected: the arguments could not be read at all, so no rule
  // of the task commands was applied.
  EXPECT_EQ(r.kind, bridge::CallReply::Kind::BadArguments) << r.text;
  EXPECT_EQ(ok("ListTasks"), json::array());
}

// The rows cover a wrong type at each depth: a whole argument, a member of an object and an
// element of a list, and also a wrong number of arguments. Nothing is converted: the number 1 and
// the text "true" are not taken as booleans.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadCalls,
    ::testing::Values(
        BadCall{"optionsNotAnObject", "AddFolderTask", json::array({"", "/", "/x", "overwrite"})},
        BadCall{"modeNotAString", "AddFolderTask", json::array({"", "/", "/x", {{"mode", 1}}})},
        BadCall{"nameNotAString", "AddFolderTask", json::array({7, "/", "/x", json::object()})},
        BadCall{"itemsNotAnArray", "AddFilesTask", json::array({"", "a", json::object()})},
        BadCall{"itemMemberWrongType", "AddFilesTask",
                json::array({"", {{{"sourcePath", "/a"}, {"done", "yes"}}}, json::object()})},
        BadCall{"itemNotAnObject", "AddFilesTask", json::array({"", {"x"}, json::object()})},
        BadCall{"flagNotABoolean", "SetShutdownAfter", json::array({"id", "true"})},
        BadCall{"settingsMemberWrongType", "SaveSettings", json::array({{{"autoStart", 1}}})},
        BadCall{"pathsNotStrings", "ProcessDrop", json::array({{1, 2}, "files"})},
        BadCall{"tooFewArguments", "RunTaskNow", json::array()},
        BadCall{"tooManyArguments", "ListTasks", json::array({1})}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AppFixture, RecordsIgnoreUnknownMembersAndTakeZeroForMissingOrNull) {
  start();
  const std::string src = tree("src", {});
  // A null name counts as an empty one and gives the source folder's name; a null mode gives the
  // default, and the unknown member is passed over.
  auto task = ok("AddFolderTask", json::array({nullptr, src, box_.path("dst"),
                                               {{"mode", nullptr}, {"colour", "red"}}}));
  EXPECT_EQ(task["name"], "src");
  EXPECT_EQ(task["options"]["mode"], "overwrite");
  EXPECT_EQ(ok("AddFolderTask", json::array({"n", src, box_.path("dst"), nullptr}))["name"], "n");
  EXPECT_EQ(call("NoSuchMethod").kind, bridge::CallReply::Kind::UnknownMethod);
  // The arguments have to come as an array; even an empty object is refused for a call that takes
  // none.
  EXPECT_EQ(call("ListTasks", json::object()).kind, bridge::CallReply::Kind::BadArguments);
}

}  // namespace
}  // namespace velmorin::app::testing
