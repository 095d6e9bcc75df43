// Editing, duplicating and opening the folders of an existing task: what an edit keeps of
// the task's progress, when it is refused, and that no run ever copies a definition other
// than the stored one. The checks an edit shares with creation are in create_test.cpp.
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <thread>

#include "support.hpp"
#include "support/eventually.hpp"
#include "support/handoff.hpp"

namespace velmorin::app::testing {
namespace {

using velmorin::testing::eventually;
using velmorin::testing::Handoff;

// Drives the app through its page calls and checks what an edit leaves behind in the answer, in
// the rows of ListTasks and in the task file on disk. A test either adds a task and runs it, or
// writes one into the store before start() so that it begins with chosen progress. Where a run has
// to be held open or observed, an engine local to the test replaces the copier, and the app must
// be stopped before that engine goes away. Later tests duplicate tasks, and open their folders
// through a scripted xdg-open.
json writtenTask(const Sandbox& box, const std::string& id) {
  auto file = json::parse(readFile(box.dataDir() + "/tasks.json"));
  for (const auto& t : file["tasks"]) {
    if (t["id"] == id) return t;
  }
  return nullptr;
}

// Takes the array that ListTasks answers, so unlike writtenTask it shows what the page is given
// rather than what is on disk. An id that isn't in the list gives null.
json listedTask(const json& list, const std::string& id) {
  for (const auto& t : list) {
    if (t["id"] == id) return t;
  }
  return nullptr;
}

// A task as an earlier run of the program left it in the task file.
void storeBeforeStart(const Sandbox& box, const model::Task& t) {
  // Call this before start(): the store is opened, written and closed again here, so the app finds
  // the task when it opens the same folder.
  auto store = store::Store::Open(box.dataDir());
  // A failed ASSERT leaves only this helper; the calling test goes on.
  ASSERT_TRUE(store) << store.error().message();
  (*store)->Upsert(t);
  (*store)->Close();
}

// Both filters are sent empty, so a caller varies nothing but the mode. File lists take the same
// option keys.
json folderOptions(const char* mode) {
  return {{"mode", mode}, {"excludeExt", ""}, {"includeExt", ""}};
}

class EditTest : public AppFixture {
 protected:
  // Ends every run while the test's own engine still exists.
  void stop() {
    app_->Shutdown();
    // An engine handed to start() is a local of the test body and is destroyed before the
    // fixture's members, so the app has to go here and can't be left to the fixture.
    app_.reset();
  }
  std::string folderTask(const std::string& src, const std::string& dst) {
    return addFolderTask(src, dst);
  }
  json editFolder(const std::string& id, const std::string& name, const std::string& src,
                  const std::string& dst, const json& options = json::object()) {
    return ok("UpdateFolderTask", json::array({id, name, src, dst, options}));
  }
  // The first edit after a run, made the moment its end status has arrived: the task is
  // free by then.
  json editAfterRun(std::string_view method, const json& args) {
    // A refusal is recorded as a non-fatal failure with its text, and the caller gets null instead
    // of a parse of something that isn't a result.
    const bridge::CallReply r = call(method, args);
    EXPECT_EQ(r.kind, bridge::CallReply::Kind::Result) << method << ": " << r.text;
    return r.kind == bridge::CallReply::Kind::Result ? json::parse(r.text) : json();
  }
};

TEST_F(EditTest, ARunningOrWaitingTaskIsRefusedAndNoFolderIsMade) {
  WaitingEngine engine;
  start({.engine = &engine});
  const std::string src = tree("src", {{"a", "1"}});
  std::vector<std::string> ids;
  for (const char* dst : {"d1", "d2", "d3"}) ids.push_back(folderTask(src, box_.path(dst)));
  const std::string files = ok(
      "AddFilesTask",
      json::array(
          {"", json::array({{{"sourcePath", box_.path("src/a")}, {"targetDir", box_.path("d4")}}}),
           json::object()}))["id"];
  for (const auto& id : ids) ok("RunTaskNow", json::array({id}));
  ok("RunTaskNow", json::array({files}));
  // Two runs hold the slots; the third and the list wait for one.
  ASSERT_TRUE(engine.waitEntered());
  // The whole list is kept for comparison, so a refused edit that touched a task in some other
  // way, its status for instance, would show too.
  const json before = ok("ListTasks");
  for (const auto& id : ids) {
    // The target named here doesn't exist yet, which lets the check after the loop tell whether a
    // refused edit had already begun its work.
    auto r =
        call("UpdateFolderTask", json::array({id, "x", src, box_.path("new"), json::object()}));
    ASSERT_EQ(r.kind, bridge::CallReply::Kind::Rejected) << r.text;
    EXPECT_EQ(r.text, "任务正在执行中");
    ASSERT_TRUE(r.refusal);
    EXPECT_EQ(r.refusal->code + ":" + r.refusal->field, "taskRunning:id");
  }
  EXPECT_EQ(
      rejected("UpdateFilesTask", json::array({files, "x",
                                               json::array({{{"sourcePath", box_.path("src/a")},
                                                             {"targetDir", box_.path("new")}}}),
                                               json::object()})),
      "任务正在执行中");
  // An accepted edit does make its target folder, as the end of this test shows, so its absence
  // means that the refusal came before that step.
  EXPECT_FALSE(std::filesystem::exists(box_.path("new")));
  EXPECT_EQ(ok("ListTasks"), before);

  // Once stopped, the same edit is taken.
  ok("PauseTask", json::array({ids[0]}));
  ok("CancelTask", json::array({ids[0]}));
  // The edit has to wait for this status: until the run has ended, the task would still be refused
  // as running.
  ASSERT_TRUE(host_.waitStatus(ids[0], "interrupted"));
  EXPECT_EQ(editAfterRun("UpdateFolderTask",
                         json::array({ids[0], "x", src, box_.path("new"), json::object()}))["name"],
            "x");
  EXPECT_TRUE(std::filesystem::is_directory(box_.path("new")));
  stop();
}

// The page enables editing as soon as a run's end status arrives; an edit sent at that
// moment is taken, run after run, even while the status is still going out (the host holds
// the send until the edit is answered).
TEST_F(EditTest, AnEditTheMomentARunsEndArrivesIsTaken) {
  constexpr int kRounds = 10;
  const std::string src = tree("src", {{"a.txt", "1"}});
  // Shared, because the handler stored in the fixture's host keeps its own copy and outlives this
  // local.
  auto ends = std::make_shared<Handoff>(kGuard);
  host_.onEvent = [ends](const FakeHost::Event& e) {
    // Other events and statuses pass without waiting. Holding them too would stop a run on its way
    // to the end, as the test answers only once per round.
    if (e.name != "task:status" || e.payload["status"] != "done") return;
    EXPECT_TRUE(ends->sendAndWait());
  };
  start();
  const std::string id = folderTask(src, box_.path("dst"));
  for (int n = 1; n <= kRounds; ++n) {
    const auto run = call("RunTaskNow", json::array({id}));
    ASSERT_EQ(run.kind, bridge::CallReply::Kind::Result) << "round " << n << ": " << run.text;
    // The round number names this round's send both here and in answer(), so rounds count from 1
    // and not from 0.
    ASSERT_TRUE(ends->waitSent(n));
    const std::string name = "round " + std::to_string(n);
    const auto r =
        call("UpdateFolderTask", json::array({id, name, src, box_.path("dst"), json::object()}));
    // Answered before the result is asserted: a failed ASSERT would leave the test while the
    // host's send was still being held.
    ends->answer(n);
    ASSERT_EQ(r.kind, bridge::CallReply::Kind::Result) << name << ": " << r.text;
  }
  // The names differ from round to round, so finding "round 10" in the file shows that the last
  // edit was the one stored.
  EXPECT_EQ(writtenTask(box_, id)["name"], "round " + std::to_string(kRounds));
}

TEST_F(EditTest, UnknownTasksAndTheOtherKindAreRefused) {
  start();
  const std::string src = tree("src", {{"a", "1"}});
  const std::string folder = folderTask(src, box_.path("dst"));
  const json item =
      json::array({{{"sourcePath", box_.path("src/a")}, {"targetDir", box_.path("o")}}});
  const std::string files = ok("AddFilesTask", json::array({"", item, json::object()}))["id"];
  const json before = ok("ListTasks");

  // The id has the 16 characters of a real one, so it is refused for naming no task and not for
  // its shape.
  auto r = call("UpdateFolderTask",
                json::array({"0123456789abcdef", "", src, box_.path("dst"), json::object()}));
  EXPECT_EQ(r.text, "任务不存在");
  ASSERT_TRUE(r.refusal);
  EXPECT_EQ(r.refusal->code, "taskNotFound");
  EXPECT_EQ(
      rejected("UpdateFilesTask", json::array({"0123456789abcdef", "", item, json::object()})),
      "任务不存在");

  r = call("UpdateFolderTask", json::array({files, "", src, box_.path("dst"), json::object()}));
  EXPECT_EQ(r.text, "不能更改任务类型");
  ASSERT_TRUE(r.refusal);
  EXPECT_EQ(r.refusal->code + ":" + r.refusal->field, "taskTypeFixed:id");
  EXPECT_EQ(rejected("UpdateFilesTask", json::array({folder, "", item, json::object()})),
            "不能更改任务类型");
  EXPECT_EQ(ok("ListTasks"), before);
}

// What decides whether a folder task's progress survives an edit.
struct FolderEdit {
  const char* name;
  const char* newName;  // "" takes the default name, the source folder's
  const char* source;   // relative to the sandbox
  const char* target;
  const char* mode;
  // In the cases below a new source or target resets the progress, while a new name or mode alone
  // keeps it. When target and mode change together, the target decides and the progress is reset.
  bool progressKept;
};

// The parameter comes in through WithParamInterface because EditTest already derives from the
// gtest Test class; TestWithParam would bring in a second such base.
class FolderEdits : public EditTest, public ::testing::WithParamInterface<FolderEdit> {};

TEST_P(FolderEdits, KeepOrResetProgress) {
  start();
  tree("src", {{"a.txt", "aa"}, {"d/b.txt", "b"}});
  tree("other", {{"c.txt", "c"}});
  const std::string id = folderTask(box_.path("src"), box_.path("dst"));
  ok("RunTaskNow", json::array({id}));
  ASSERT_TRUE(host_.waitStatus(id, "done"));
  const json ran = listedTask(ok("ListTasks"), id);
  // Both files must be recorded before the edit: the kept cases expect a count of 2, and the reset
  // cases need something to clear.
  ASSERT_EQ(ran["doneKeys"].size(), 2u);

  const auto& c = GetParam();
  // The slash added to the source must not pass for a new folder: nameOnly sends "src/" for the
  // stored "src" and still keeps its progress.
  const json edited =
      editAfterRun("UpdateFolderTask", json::array({id, c.newName, box_.path(c.source) + "/",
                                                    box_.path(c.target), folderOptions(c.mode)}));
  EXPECT_EQ(edited["name"], *c.newName ? c.newName : std::string(c.source));
  EXPECT_EQ(edited["sourceDir"], box_.path(c.source));  // cleaned
  EXPECT_EQ(edited["options"]["mode"], c.mode);
  EXPECT_EQ(edited["createdAt"], ran["createdAt"]);
  if (c.progressKept) {
    EXPECT_EQ(edited["status"], "done");
    EXPECT_EQ(edited["doneCount"], 2);
    EXPECT_EQ(edited["stats"], ran["stats"]);
    // After a run with no failures this is an empty object, whereas a task without progress has
    // null. The two differ in the comparison, so the branches check different values.
    EXPECT_EQ(edited["failedKeys"], json::object());
  } else {
    EXPECT_EQ(edited["status"], "pending");
    EXPECT_EQ(edited["doneCount"], 0);
    EXPECT_EQ(edited["skippedKeys"], nullptr);
    EXPECT_EQ(edited["failedKeys"], nullptr);
    EXPECT_EQ(edited["stats"],
              json({{"filesDone", 0}, {"filesTotal", 0}, {"bytesDone", 0}, {"bytesTotal", 0}}));
  }
  // The answer is the list's row: the done keys counted, not sent.
  EXPECT_FALSE(edited.contains("doneKeys"));
  // Written before the answer.
  const json stored = writtenTask(box_, id);
  EXPECT_EQ(stored["name"], edited["name"]);
  EXPECT_EQ(stored["targetDir"], edited["targetDir"]);
  EXPECT_EQ(stored["status"], edited["status"]);
  // The keys themselves are compared in the file, since the answer carries only their count. A
  // reset task is written with null, not with an empty array.
  EXPECT_EQ(stored["doneKeys"], c.progressKept ? ran["doneKeys"] : json(nullptr));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FolderEdits,
    ::testing::Values(FolderEdit{"nameOnly", "renamed", "src", "dst", "overwrite", true},
                      FolderEdit{"defaultName", "", "src", "dst", "overwrite", true},
                      FolderEdit{"modeOnly", "n", "src", "dst", "oneway", true},
                      FolderEdit{"newSource", "n", "other", "dst", "overwrite", false},
                      FolderEdit{"newTarget", "n", "src", "dst2", "overwrite", false},
                      FolderEdit{"newTargetAndMode", "n", "src", "dst2", "twoway", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EditTest, AFilesTaskKeepsItsEntriesFlagsUnlessTheListChanges) {
  start();
  writeFile(box_.path("in/a.txt"), "a");
  writeFile(box_.path("in/b.txt"), "b");
  const json list =
      json::array({{{"sourcePath", box_.path("in/a.txt")}, {"targetDir", box_.path("o")}},
                   {{"sourcePath", box_.path("in/b.txt")}, {"targetDir", box_.path("o")}}});
  const std::string id = ok("AddFilesTask", json::array({"", list, json::object()}))["id"];
  ok("RunTaskNow", json::array({id}));
  ASSERT_TRUE(host_.waitStatus(id, "done"));

  // The page's flags are not the task's progress: they are ignored either way.
  json sent = list;
  sent[0]["done"] = false;
  sent[1]["targetDir"] = box_.path("o") + "/";  // the same folder once cleaned
  json edited = editAfterRun("UpdateFilesTask", json::array({id, "kept", sent, json::object()}));
  EXPECT_EQ(edited["status"], "done");
  // The entry was sent with its flag set to false; true here comes from the stored task, whose
  // list is the same once its paths are cleaned.
  EXPECT_EQ(edited["items"][0]["done"], true);
  EXPECT_EQ(edited["items"][1]["done"], true);
  EXPECT_EQ(edited["stats"]["filesDone"], 2);

  sent = list;
  sent[1]["newName"] = "b2.txt";
  sent[0]["done"] = true;
  edited = ok("UpdateFilesTask", json::array({id, "", sent, json::object()}));
  // An empty name gives a list the default one, which contains its number of entries, 2 here.
  EXPECT_EQ(edited["name"], "文件复制 2 项");
  EXPECT_EQ(edited["status"], "pending");
  // Only the second entry was changed, yet the first one's flag is cleared as well: a changed list
  // starts over as a whole, whatever flags were sent.
  EXPECT_EQ(edited["items"][0]["done"], false);
  EXPECT_EQ(edited["items"][1]["newName"], "b2.txt");
  EXPECT_EQ(edited["stats"]["filesDone"], 0);
  EXPECT_EQ(writtenTask(box_, id)["items"], edited["items"]);
}

// A paused folder task whose one-way run copied a.txt and left b.txt alone because the
// target's copy was newer: both are recorded as done, b.txt also as skipped.
model::Task pausedOneWayTask(const Sandbox& box) {
  model::Task t;
  t.ID = "00000000000000ab";
  t.Name = "paused";
  t.Type = model::TaskType::Folder;
  t.SourceDir = box.path("src");
  t.TargetDir = box.path("dst");
  t.Options.Mode = model::CompareMode::OneWay;
  t.Status = model::TaskStatus::Paused;
  t.DoneKeys = model::KeyList{"a.txt", "b.txt"};
  t.SkippedKeys = model::KeyList{"b.txt"};
  // Present but empty, the form a task has after a run without failures, rather than absent as in
  // a task that has not run.
  t.FailedKeys.emplace();
  // The order is files done, files total, bytes done, bytes total. The test's three source files
  // of two bytes give totals of 3 and 6, and the two recorded as done give 2 and 4.
  t.Stats = {2, 3, 4, 6};
  return t;
}

TEST_F(EditTest, ANewModeDecidesAgainWhatTheOldOnePassedOverAndKeepsWhatWasCopied) {
  writeFile(box_.path("src/a.txt"), "aa");
  writeFile(box_.path("src/b.txt"), "bb");
  writeFile(box_.path("src/c.txt"), "cc");
  // What the paused run left: a copied (then changed by hand, so a copy again would show),
  // b newer on the target side.
  writeFile(box_.path("dst/a.txt"), "hand");
  writeFile(box_.path("dst/b.txt"), "newer");
  storeBeforeStart(box_, pausedOneWayTask(box_));
  start();
  const std::string id = "00000000000000ab";

  const json edited =
      editFolder(id, "paused", box_.path("src"), box_.path("dst"), folderOptions("overwrite"));
  // The status stays paused because some progress remains, so ResumeTask below can carry on with
  // what is left.
  EXPECT_EQ(edited["status"], "paused");
  // The stored done keys a.txt and b.txt, less the skipped b.txt, leave a.txt. The run had not
  // reached c.txt, so it has no key to remove.
  EXPECT_EQ(listedTask(ok("ListTasks"), id)["doneKeys"], json::array({"a.txt"}));
  EXPECT_EQ(edited["doneCount"], 1);
  EXPECT_EQ(edited["skippedKeys"], nullptr);

  ok("ResumeTask", json::array({id}));
  ASSERT_TRUE(host_.waitStatus(id, "done"));
  EXPECT_EQ(readFile(box_.path("dst/a.txt")), "hand");  // done: passed over
  EXPECT_EQ(readFile(box_.path("dst/b.txt")), "bb");    // decided again, overwritten now
  EXPECT_EQ(readFile(box_.path("dst/c.txt")), "cc");
}

TEST_F(EditTest, ANewFilterDecidesAgainTheEntriesItLeftOut) {
  writeFile(box_.path("in/a.txt"), "a");
  writeFile(box_.path("in/b.log"), "b");
  model::Task t;
  t.ID = "00000000000000ac";
  t.Name = "paused";
  t.Type = model::TaskType::Files;
  // Both entries are flagged as done, although only a.txt stands for a copied file. The skipped
  // key set below is what tells the two apart when the filter changes.
  t.Items = std::vector<model::FileItem>{{box_.path("in/a.txt"), box_.path("o"), "", true},
                                         {box_.path("in/b.log"), box_.path("o"), "", true}};
  t.Options = {model::CompareMode::Overwrite, "log", ""};
  t.Status = model::TaskStatus::Paused;
  t.SkippedKeys = model::KeyList{box_.path("in/b.log")};
  // This differs from the source's content, so copying a.txt a second time would be visible.
  writeFile(box_.path("o/a.txt"), "hand");
  storeBeforeStart(box_, t);
  start();

  const json edited =
      ok("UpdateFilesTask",
         json::array(
             {t.ID, "paused",
              json::array({{{"sourcePath", box_.path("in/a.txt")}, {"targetDir", box_.path("o")}},
                           {{"sourcePath", box_.path("in/b.log")}, {"targetDir", box_.path("o")}}}),
              json::object()}));
  EXPECT_EQ(edited["status"], "paused");
  // The edit sent an empty options object and the stored exclusion "log" is gone: options left out
  // fall back to their defaults, not to the task's present values.
  EXPECT_EQ(edited["options"]["excludeExt"], "");
  EXPECT_EQ(edited["items"][0]["done"], true);
  EXPECT_EQ(edited["items"][1]["done"], false);

  ok("ResumeTask", json::array({t.ID}));
  ASSERT_TRUE(host_.waitStatus(t.ID, "done"));
  EXPECT_EQ(readFile(box_.path("o/b.log")), "b");     // no longer left out
  EXPECT_EQ(readFile(box_.path("o/a.txt")), "hand");  // done: passed over
}

// What the row shows after an edit that changes how files are decided: its counts agree
// with what stays recorded as done. A unit passed over without a copy counts no more; the
// byte figures, which the stored keys do not tell, wait for the next run to measure them
// (the bar follows the file counts meanwhile); what the filter left out is known no more
// once the filter or, for a list, its entries' flags change.
struct CountsCase {
  const char* name;
  bool files;              // a file-list task of a.txt and b.log, else a folder task
  const char* mode;        // the edit's; the task's is oneway
  const char* excludeExt;  // the edit's; the task's is "log"
  bool passedOver;         // whether the task's run passed b over without copying it
  model::TaskStats stats;  // the row's after the edit
  int64_t filteredOut;     // the row's after the edit; the task's is 2
};

// gtest finds this overload through the argument's namespace and prints the case's name in its
// messages instead of the raw bytes of the struct.
void PrintTo(const CountsCase& c, std::ostream* os) { *os << c.name; }

class RowCountsAfterEdit : public EditTest, public ::testing::WithParamInterface<CountsCase> {};

TEST_P(RowCountsAfterEdit, AgreeWithWhatStaysDone) {
  const CountsCase& c = GetParam();
  writeFile(box_.path("src/a.txt"), "aa");
  writeFile(box_.path("src/b.log"), "bb");
  model::Task t;
  t.ID = "00000000000000ae";
  t.Name = "paused";
  t.Options = {model::CompareMode::OneWay, "log", ""};
  t.Status = model::TaskStatus::Paused;
  // A list names a unit by its full source path, a folder task by the path below its source. The
  // skipped key has to use the same form as the unit it refers to.
  const std::string b = c.files ? box_.path("src/b.log") : "b.log";
  if (c.files) {
    t.Type = model::TaskType::Files;
    t.Items = std::vector<model::FileItem>{{box_.path("src/a.txt"), box_.path("dst"), "", true},
                                           {b, box_.path("dst"), "", true}};
  } else {
    t.Type = model::TaskType::Folder;
    t.SourceDir = box_.path("src");
    t.TargetDir = box_.path("dst");
    t.DoneKeys = model::KeyList{"a.txt", b};
  }
  if (c.passedOver) t.SkippedKeys = model::KeyList{b};
  t.FailedKeys.emplace();
  // Two of three files and 4 of 6 bytes are done. If b was passed over and the edit reopens it, 1
  // of 3 files remains and both byte figures become 0; if nothing is reopened, all four figures
  // stay.
  t.Stats = {2, 3, 4, 6};
  t.FilteredOut = 2;
  std::filesystem::create_directories(box_.path("dst"));
  storeBeforeStart(box_, t);
  start();

  const json options = {{"mode", c.mode}, {"excludeExt", c.excludeExt}, {"includeExt", ""}};
  const json edited =
      c.files ? ok("UpdateFilesTask",
                   json::array({t.ID, "paused",
                                json::array({{{"sourcePath", box_.path("src/a.txt")},
                                              {"targetDir", box_.path("dst")}},
                                             {{"sourcePath", b}, {"targetDir", box_.path("dst")}}}),
                                options}))
              : editFolder(t.ID, "paused", box_.path("src"), box_.path("dst"), options);
  const json want = {{"filesDone", c.stats.FilesDone},
                     {"filesTotal", c.stats.FilesTotal},
                     {"bytesDone", c.stats.BytesDone},
                     {"bytesTotal", c.stats.BytesTotal}};
  const json row = listedTask(ok("ListTasks"), t.ID);
  // The edit's answer and the row listed afterwards go through the same checks, so the two can't
  // disagree unnoticed.
  const std::vector<json> rows{edited, row};
  for (const json& shown : rows) {
    SCOPED_TRACE(shown.dump());
    EXPECT_EQ(shown["status"], "paused");
    EXPECT_EQ(shown["stats"], want);
    // A row without this key counts as 0.
    EXPECT_EQ(shown.value("filteredOut", int64_t{0}), c.filteredOut);
    // A count of 1 marks the cases in which b was reopened, and its skipped key must go with it.
    // FolderNameOnly keeps 2 and is left out of this check.
    if (c.passedOver && c.stats.FilesDone == 1) {
      EXPECT_EQ(shown.value("skippedKeys", json(nullptr)), nullptr);
    }
    // The done units counted are the ones recorded.
    const int64_t recorded =
        c.files                       ? static_cast<int64_t>(std::ranges::count_if(
                                            shown.at("items"), [](const json& i) { return i.at("done").get<bool>(); }))
        : shown.contains("doneCount") ? shown["doneCount"].get<int64_t>()
                                      : static_cast<int64_t>(shown.at("doneKeys").size());
    EXPECT_EQ(recorded, c.stats.FilesDone);
  }
  // The adjusted figures must be in the task file as well, not merely worked out for the row.
  EXPECT_EQ(writtenTask(box_, t.ID)["stats"], want);
}

// FolderNewMode and ListNewMode make the same edit but differ in the last figure: the folder keeps
// 2 because its filter is unchanged, while the list falls to 0 because b's flag was cleared.
// ListNothingPassedOver also changes the mode, but no flag changes, so its 2 stays.
INSTANTIATE_TEST_SUITE_P(
    Cases, RowCountsAfterEdit,
    ::testing::Values(
        CountsCase{"FolderNewMode", false, "overwrite", "log", true, {1, 3, 0, 0}, 2},
        CountsCase{"FolderNewFilter", false, "oneway", "", true, {1, 3, 0, 0}, 0},
        CountsCase{"FolderNothingPassedOver", false, "overwrite", "", false, {2, 3, 4, 6}, 0},
        CountsCase{"FolderNameOnly", false, "oneway", "log", true, {2, 3, 4, 6}, 2},
        CountsCase{"ListNewMode", true, "overwrite", "log", true, {1, 3, 0, 0}, 0},
        CountsCase{"ListNewFilter", true, "oneway", "", true, {1, 3, 0, 0}, 0},
        CountsCase{"ListNothingPassedOver", true, "overwrite", "log", false, {2, 3, 4, 6}, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// An edit and a start racing each other: whichever comes first, the run copies the task as
// stored, and the stored task never changes under a live run.
TEST_F(EditTest, AnEditRacingAStartNeverChangesTheTaskUnderItsRun) {
  // Notes the source folder of the task it is given and then holds the run open until it is
  // cancelled, which gives the test time to compare the stored task while the run is live.
  class RecordingEngine final : public scheduler::Engine {
   public:
    Status RunFolder(const copier::RunContext& ctx, model::Task& task, copier::Control&,
                     const copier::EmitFunc&, const copier::FileDoneFunc&,
                     const copier::FileFunc&) override {
      {
        // The lock covers only the push. Held through the waiting loop below, it would block the
        // test thread from reading the list.
        std::lock_guard lock(mu);
        sources.push_back(task.SourceDir);
      }
      while (!ctx.Cancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      return fail(copier::Canceled());
    }
    Status RunFiles(const copier::RunContext&, model::Task&, copier::Control&,
                    const copier::EmitFunc&, const copier::FileDoneFunc&,
                    const copier::FileFunc&) override {
      return {};
    }
    std::mutex mu;
    std::vector<std::string> sources;
  } engine;
  start({.engine = &engine});
  const std::string a = tree("a", {}), b = tree("b", {});
  const std::string id = folderTask(a, box_.path("dst"));

  for (int round = 0; round < 40; ++round) {
    const std::string next = round % 2 == 0 ? b : a;
    // Both threads spin on this flag, which is set once both exist; otherwise the thread created
    // first would nearly always win.
    std::atomic<bool> go{false};
    bridge::CallReply edit, run;
    std::thread editor([&] {
      while (!go) std::this_thread::yield();
      edit =
          call("UpdateFolderTask", json::array({id, "", next, box_.path("dst"), json::object()}));
    });
    std::thread starter([&] {
      while (!go) std::this_thread::yield();
      run = call("RunTaskNow", json::array({id}));
    });
    go = true;
    // The threads write edit and run without a lock, so the two may be read only after both joins.
    editor.join();
    starter.join();
    if (run.kind == bridge::CallReply::Kind::Result) {
      // RunTaskNow can answer before the engine is entered, hence the wait. One entry is expected
      // because the list is cleared after each comparison.
      ASSERT_TRUE(eventually([&] {
        std::lock_guard lock(engine.mu);
        return engine.sources.size() == 1;
      }));
      const json stored = listedTask(ok("ListTasks"), id);
      std::lock_guard lock(engine.mu);
      // If the edit came first, both sides name the new source. If the start came first, the edit
      // was refused and both still name the old one. A mismatch would mean that the task changed
      // between the start and the copy.
      EXPECT_EQ(engine.sources[0], stored["sourceDir"]) << "round " << round;
      engine.sources.clear();
    }
    // Losing to the start is the only reason for which an edit may be refused here.
    if (edit.kind != bridge::CallReply::Kind::Result) {
      EXPECT_EQ(edit.text, "任务正在执行中");
    }
    if (run.kind == bridge::CallReply::Kind::Result) {
      ok("CancelTask", json::array({id}));
      ASSERT_TRUE(
          eventually([&] { return listedTask(ok("ListTasks"), id)["status"] != "running"; }));
      // A status other than running isn't taken as proof that the task is free, so the edit is
      // repeated until it is accepted. It also puts the source back to a for the next round.
      ASSERT_TRUE(eventually([&] {
        return call("UpdateFolderTask", json::array({id, "", a, box_.path("dst"), json::object()}))
                   .kind == bridge::CallReply::Kind::Result;
      }));
    }
  }
  stop();
}

TEST_F(EditTest, ADuplicateIsANewPendingTaskWithTheSameSettingsAndNoProgress) {
  start();
  writeFile(box_.path("in/a.txt"), "a");
  const json list = json::array({{{"sourcePath", box_.path("in/a.txt")},
                                  {"targetDir", box_.path("o")},
                                  {"newName", "x.txt"}}});
  const std::string id =
      ok("AddFilesTask", json::array({"清单", list, folderOptions("oneway")}))["id"];
  // Far enough ahead not to pass during the test, so the copy can take the schedule over.
  ok("ScheduleTask", json::array({id, "2099-01-02T03:04:05+08:00"}));
  ok("SetShutdownAfter", json::array({id, true}));
  ok("RunTaskNow", json::array({id}));
  ASSERT_TRUE(host_.waitStatus(id, "done"));
  const json original = listedTask(ok("ListTasks"), id);

  const json copy = ok("DuplicateTask", json::array({id}));
  EXPECT_NE(copy["id"], id);
  EXPECT_EQ(copy["id"].get<std::string>().size(), 16u);
  EXPECT_EQ(copy["name"], "清单 副本");
  EXPECT_EQ(copy["type"], "files");
  EXPECT_EQ(copy["status"], "pending");
  EXPECT_EQ(copy["options"], original["options"]);
  // The moment comes back with the +08:00 offset it was sent with, not converted to UTC.
  EXPECT_EQ(copy["scheduleAt"], "2099-01-02T03:04:05+08:00");
  EXPECT_EQ(copy["shutdownAfter"], true);
  EXPECT_EQ(copy["items"][0]["sourcePath"], box_.path("in/a.txt"));
  EXPECT_EQ(copy["items"][0]["newName"], "x.txt");
  // The original has run to its end, so this shows that an entry's flag is cleared in the copy
  // while its paths and new name are carried over.
  EXPECT_EQ(copy["items"][0]["done"], false);
  EXPECT_EQ(copy["doneKeys"], nullptr);
  EXPECT_EQ(copy["failedKeys"], nullptr);
  EXPECT_EQ(copy["stats"]["filesDone"], 0);
  EXPECT_EQ(writtenTask(box_, copy["id"])["name"], "清单 副本");  // written before the answer
  EXPECT_EQ(listedTask(ok("ListTasks"), id), original);           // the original unchanged

  EXPECT_EQ(rejected("DuplicateTask", json::array({"0123456789abcdef"})), "任务不存在");
}

TEST_F(EditTest, ADuplicateDoesNotTakeOverAScheduleThatHasPassed) {
  start();
  const std::string id = folderTask(tree("src", {}), box_.path("dst"));
  // The call accepts a moment long past, so the test needn't wait for a schedule to run out.
  ok("ScheduleTask", json::array({id, "2001-01-01T00:00:00Z"}));
  const json copy = ok("DuplicateTask", json::array({id}));
  EXPECT_EQ(copy["scheduleAt"], nullptr);
  EXPECT_EQ(copy["name"], "src 副本");
  EXPECT_EQ(copy["sourceDir"], box_.path("src"));
  EXPECT_EQ(copy["targetDir"], box_.path("dst"));
}

TEST_F(EditTest, ADuplicateOfARepeatingTaskGoesOnFromTheRulesNextMoment) {
  model::Task t;
  t.ID = "00000000000000ad";
  t.Name = "每天";
  t.Type = model::TaskType::Folder;
  t.SourceDir = tree("src", {});
  t.TargetDir = box_.path("dst");
  t.Options.Mode = model::CompareMode::Overwrite;
  t.Status = model::TaskStatus::Done;
  t.Repeat = model::RepeatRule{model::RepeatKind::Daily, "02:00", {}, 0};
  t.ScheduleAt = model::parseRFC3339("2001-01-01T02:00:00Z").value();  // missed while off
  storeBeforeStart(box_, t);
  start();
  const json copy = ok("DuplicateTask", json::array({t.ID}));
  // Only the two fields that are set appear in the JSON; the empty and zero members of the rule
  // are left out.
  EXPECT_EQ(copy["repeat"], json({{"every", "day"}, {"at", "02:00"}}));
  ASSERT_TRUE(copy["scheduleAt"].is_string());
  auto next = model::parseRFC3339(copy["scheduleAt"].get<std::string>());
  ASSERT_TRUE(next);
  // The exact moment depends on when the test runs, so it is only required to lie ahead. The
  // stored one from 2001 would fail here.
  EXPECT_GT(*next, model::Moment::now());
  EXPECT_EQ(copy["status"], "pending");
}

// A fake xdg-open first on PATH records its arguments, one call a line: the count, then each.
class OpenFolderTest : public EditTest {
 protected:
  void SetUp() override {
    // One argument "/x y" is logged as "1|/x y"; had it been split at the space, the line would
    // read "2|/x|y". The braces send the whole line to the log, and >> keeps the lines of earlier
    // calls.
    writeFile(box_.path("bin/xdg-open"),
              "#!/bin/sh\n{ printf '%s' \"$#\"; for a; do printf '|%s' \"$a\"; done; echo; } >> '" +
                  box_.path("opened.log") + "'\n");
    ::chmod(box_.path("bin/xdg-open").c_str(), 0755);
  }
  std::string opened() { return readFile(box_.path("opened.log")); }
  // The opener is a separate process and may write after the call has answered, so the log is
  // polled. The newline is printed last, so a line still being written isn't counted.
  bool openedLines(size_t n) {
    return eventually([&] {
      const std::string log = opened();
      return static_cast<size_t>(std::count(log.begin(), log.end(), '\n')) >= n;
    });
  }
};

TEST_F(OpenFolderTest, OpensEachFolderAsOneArgument) {
  start();
  // A shell would split or alter a path with spaces, quotes or a dollar sign, so these names show
  // whether the path arrives as it is.
  const std::string src = tree("源 a'b \"c\"", {{"f.txt", "1"}});
  const std::string folder = folderTask(src, box_.path("dst $x"));
  ok("OpenTaskFolder", json::array({folder, "source"}));
  // The first line must be there before the second call is made; two openers running at once could
  // write their lines in either order.
  ASSERT_TRUE(openedLines(1));
  ok("OpenTaskFolder", json::array({folder, "target"}));
  ASSERT_TRUE(openedLines(2));
  std::string want = "1|" + src + "\n1|" + box_.path("dst $x") + "\n";
  EXPECT_EQ(opened(), want);
}

TEST_F(OpenFolderTest, AFilesTaskOpensTheFoldersOfItsFirstEntry) {
  start();
  writeFile(box_.path("in/a.txt"), "a");
  writeFile(box_.path("in2/b.txt"), "b");
  const std::string id = ok(
      "AddFilesTask",
      json::array(
          {"",
           json::array({{{"sourcePath", box_.path("in/a.txt")}, {"targetDir", box_.path("o")}},
                        {{"sourcePath", box_.path("in2/b.txt")}, {"targetDir", box_.path("o2")}}}),
           json::object()}))["id"];
  ok("OpenTaskFolder", json::array({id, "source"}));
  ASSERT_TRUE(openedLines(1));
  ok("OpenTaskFolder", json::array({id, "target"}));
  ASSERT_TRUE(openedLines(2));
  // The source in/a.txt opens the folder that holds it, and the target o is opened as it stands.
  // The second entry's in2 and o2 must not appear.
  EXPECT_EQ(opened(), "1|" + box_.path("in") + "\n1|" + box_.path("o") + "\n");
}

TEST_F(OpenFolderTest, AMissingFolderIsNamedAndNothingIsStarted) {
  start();
  const std::string id = folderTask(tree("src", {}), box_.path("dst"));
  // The task has not run, so dst is still empty, as remove() requires of a folder.
  std::filesystem::remove(box_.path("dst"));
  EXPECT_EQ(rejected("OpenTaskFolder", json::array({id, "target"})),
            "文件夹不存在: " + box_.path("dst"));
  EXPECT_EQ(rejected("OpenTaskFolder", json::array({"0123456789abcdef", "source"})), "任务不存在");
  // A word other than source or target is answered as BadArguments, not as Rejected like the two
  // calls above.
  EXPECT_EQ(call("OpenTaskFolder", json::array({id, "elsewhere"})).kind,
            bridge::CallReply::Kind::BadArguments);
  // The next call's line is the only one: the refused ones started nothing.
  ok("OpenTaskFolder", json::array({id, "source"}));
  ASSERT_TRUE(openedLines(1));
  EXPECT_EQ(opened(), "1|" + box_.path("src") + "\n");
}

TEST_F(OpenFolderTest, AnOpenerThatCannotStartIsReported) {
  std::filesystem::remove(box_.path("bin/xdg-open"));
  // With PATH reduced to this one folder, an xdg-open installed on the machine can't be found in
  // place of the removed script.
  ScopedEnv path("PATH", box_.path("bin"));
  start();
  const std::string id = folderTask(tree("src", {}), box_.path("dst"));
  const std::string text = rejected("OpenTaskFolder", json::array({id, "source"}));
  // Only the beginning of the text is fixed; the reason that follows it is left open.
  EXPECT_TRUE(text.starts_with("打开文件夹失败: start xdg-open: ")) << text;
}

}  // namespace
}  // namespace velmorin::app::testing
