// The page's list (ListTaskRows): every task as ListTasks gives it, with the number of its
// done keys in the place of the keys, however many a run recorded.
#include <string>

#include "support.hpp"

namespace velmorin::app::testing {
namespace {

using ordered = nlohmann::ordered_json;

// ListTasks's answer with each task's "doneKeys" replaced, in its place, by "doneCount".
ordered counted(const ordered& tasks) {
  ordered rows = ordered::array();
  for (const auto& task : tasks) {
    ordered row = ordered::object();
    for (const auto& [name, value] : task.items()) {
      if (name == "doneKeys") {
        row["doneCount"] = value.is_null() ? 0 : value.size();
      } else {
        row[name] = value;
      }
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

class TaskRows : public AppFixture {
 protected:
  // The answer's text, members in the order they were written.
  ordered answer(std::string_view method) {
    auto r = call(method);
    EXPECT_EQ(r.kind, bridge::CallReply::Kind::Result) << method << ": " << r.text;
    return ordered::parse(r.text);
  }
};

TEST_F(TaskRows, AreTheListedTasksWithTheirDoneKeysCounted) {
  start();
  EXPECT_EQ(answer("ListTaskRows"), ordered::array());

  const std::string done =
      addFolderTask(tree("src", {{"a", "1"}, {"b", "2"}, {"d/c", "3"}}), box_.path("dst"));
  ok("RunTaskNow", json::array({done}));
  ASSERT_TRUE(host_.waitStatus(done, "done"));
  addFolderTask(tree("src2", {}), box_.path("dst2"));  // never run: no done keys at all
  ok("AddFilesTask",
     json::array(
         {"", json::array({{{"sourcePath", box_.path("src/a")}, {"targetDir", box_.path("out")}}}),
          json::object()}));

  const ordered rows = answer("ListTaskRows");
  EXPECT_EQ(rows.dump(), counted(answer("ListTasks")).dump());
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0]["id"], done);
  EXPECT_EQ(rows[0]["doneCount"], 3);
  EXPECT_EQ(rows[1]["doneCount"], 0);
  EXPECT_EQ(rows[2]["doneCount"], 0);
  for (const auto& row : rows) EXPECT_FALSE(row.contains("doneKeys"));
}

TEST_F(TaskRows, TakeNoArguments) {
  start();
  EXPECT_EQ(call("ListTaskRows", json::array({1})).kind, bridge::CallReply::Kind::BadArguments);
  EXPECT_EQ(call("ListTaskRows", json::object()).kind, bridge::CallReply::Kind::BadArguments);
}

// A long run's keys stay in the store: the answer is as small as for a task without any.
TEST_F(TaskRows, DoNotGrowWithTheDoneKeys) {
  constexpr size_t kKeys = 200'000;
  {
    auto store = store::Store::Open(box_.dataDir());
    ASSERT_TRUE(store) << store.error().message();
    model::Task t;
    t.ID = "00000000000000aa";
    t.Name = "long run";
    t.Type = model::TaskType::Folder;
    t.SourceDir = box_.path("src");
    t.TargetDir = box_.path("dst");
    t.Options.Mode = model::CompareMode::Overwrite;
    t.Status = model::TaskStatus::Done;
    model::KeyList keys;
    keys.reserve(kKeys);
    for (size_t i = 0; i < kKeys; ++i) {
      keys.push_back("d" + std::to_string(i / 1000) + "/f" + std::to_string(i) + ".txt");
    }
    t.DoneKeys = std::move(keys);
    (*store)->Upsert(t);
    (*store)->Close();
  }
  start();
  auto r = call("ListTaskRows");
  ASSERT_EQ(r.kind, bridge::CallReply::Kind::Result) << r.text;
  EXPECT_LT(r.text.size(), 1024u) << r.text.substr(0, 200);
  const ordered rows = ordered::parse(r.text);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]["doneCount"], kKeys);
  EXPECT_EQ(ok("ListTasks")[0]["doneKeys"].size(), kKeys);  // the whole task is still there
}

}  // namespace
}  // namespace velmorin::app::testing
