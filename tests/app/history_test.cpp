// The run history's methods as the page calls them: a task's runs newest first up to a
// limit, with the refusals of bad arguments; the export of a run's failures as a CSV file
// read back (mark, header, quoting of commas, quotes and line breaks), under a name made
// safe from the task's, written inside the chosen folder only; and the export's refusals.
#include <filesystem>
#include <map>

#include "app/failure_list.hpp"
#include "support.hpp"

namespace velmorin::app::testing {
namespace {

namespace fs = std::filesystem;

// RFC 4180 as the export writes it: rows end with CRLF, a quoted field doubles its quotes.
std::vector<std::vector<std::string>> parseCsv(std::string_view text) {
  std::vector<std::vector<std::string>> rows(1);
  std::string field;
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      rows.back().push_back(std::move(field));
      field.clear();
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      rows.back().push_back(std::move(field));
      field.clear();
      rows.emplace_back();
      ++i;
    } else {
      field += c;
    }
  }
  if (rows.back().empty()) rows.pop_back();
  return rows;
}

class HistoryCommandsTest : public AppFixture {
 protected:
  // Runs the task to its end and gives its newest record.
  json runToEnd(const std::string& id, const std::string& status = "done") {
    const size_t before = ++ended_[id];
    ok("RunTaskNow", json::array({id}));
    EXPECT_TRUE(host_.waitStatusCount(id, status, before));
    // The status event comes after the record: the list has it at once.
    json runs = ok("ListRunHistory", json::array({id, 1}));
    EXPECT_EQ(runs.size(), 1u);
    return runs.empty() ? json() : runs[0];
  }
  std::map<std::string, size_t> ended_;  // runs each task was run to its end
};

TEST_F(HistoryCommandsTest, ListsTheTasksRunsNewestFirstUpToTheLimit) {
  start();
  const std::string src = tree("src", {{"a.txt", "alpha"}});
  const std::string id = addFolderTask(src, box_.path("dst"));
  const std::string other = addFolderTask(src, box_.path("dst2"));
  EXPECT_EQ(ok("ListRunHistory", json::array({id, 10})), json::array());
  std::vector<json> runs;
  for (int i = 0; i < 3; ++i) runs.push_back(runToEnd(id));
  runToEnd(other);

  const json first = runs[0];
  EXPECT_EQ(first["taskId"], id);
  EXPECT_EQ(first["outcome"], "done");
  EXPECT_EQ(first["copied"], 1);
  EXPECT_EQ(first["bytes"], 5);
  EXPECT_EQ(first["failures"], json::array());
  std::vector<std::string> members;
  for (const auto& [k, v] : first.items()) members.push_back(k);
  // nlohmann's object sorts its members; the order on the wire is the model's own test.
  EXPECT_EQ(members.size(), 11u);

  const json two = ok("ListRunHistory", json::array({id, 2}));
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0], runs[2]);
  EXPECT_EQ(two[1], runs[1]);
  EXPECT_EQ(ok("ListRunHistory", json::array({id, 10000})).size(), 3u);
  EXPECT_EQ(ok("ListRunHistory", json::array({other, 10})).size(), 1u);

  for (const json& limit : {json(0), json(-1), json(10001), json(nullptr)}) {
    EXPECT_EQ(rejected("ListRunHistory", json::array({id, limit})), "条数必须在 1 到 10000 之间")
        << limit;
  }
  EXPECT_EQ(rejected("ListRunHistory", json::array({"ffffffffffffffff", 10})), "任务不存在");
  EXPECT_EQ(call("ListRunHistory", json::array({id, "10"})).kind,
            bridge::CallReply::Kind::BadArguments);
  EXPECT_EQ(call("ListRunHistory", json::array({id, 1.5})).kind,
            bridge::CallReply::Kind::BadArguments);
  EXPECT_EQ(call("ListRunHistory", json::array({id})).kind, bridge::CallReply::Kind::BadArguments);

  // Kept on disk: a later start lists the same runs.
  app_->Shutdown();
  app_.reset();
  start();
  EXPECT_EQ(ok("ListRunHistory", json::array({id, 2})), two);
}

TEST_F(HistoryCommandsTest, ExportsTheFailuresAsACsvFileReadBackWhole) {
  start();
  const std::vector<std::string> names = {"a,b.txt", "say \"hi\".txt", "two\nlines.txt",
                                          "plain.txt"};
  std::vector<std::pair<std::string, std::string>> files;
  for (const auto& n : names) files.push_back({n, "x"});
  const std::string src = tree("src", files);
  // A folder in the way of each: every file fails.
  for (const auto& n : names) fs::create_directories(box_.path("dst/" + n + "/in-the-way"));
  const std::string id = ok(
      "AddFolderTask", json::array({"../报表:Q1*?", src, box_.path("dst"), json::object()}))["id"];
  const json run = runToEnd(id);
  ASSERT_EQ(run["failed"], 4);
  ASSERT_EQ(run["failures"].size(), 4u);

  fs::create_directories(box_.path("out"));
  const json path = ok("ExportRunFailures", json::array({id, run["start"], box_.path("out")}));
  std::vector<std::string> written;
  for (const auto& e : fs::directory_iterator(box_.path("out"))) {
    written.push_back(e.path().filename().string());
  }
  ASSERT_EQ(written.size(), 1u);  // no temporary left, nothing beside it, nothing above it
  EXPECT_EQ(path, box_.path("out/" + written[0]));
  EXPECT_TRUE(written[0].starts_with("_报表_Q1__-")) << written[0];
  EXPECT_TRUE(written[0].ends_with("-失败清单.csv")) << written[0];

  const std::string text = readFile(path.get<std::string>());
  ASSERT_TRUE(text.starts_with("\xEF\xBB\xBF"));
  const auto rows = parseCsv(std::string_view(text).substr(3));
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"文件", "原因"}));
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(rows[i + 1],
              (std::vector<std::string>{run["failures"][i]["key"], run["failures"][i]["error"]}));
  }
  std::vector<std::string> keys;
  for (size_t i = 1; i < rows.size(); ++i) keys.push_back(rows[i][0]);
  std::sort(keys.begin(), keys.end());
  auto sorted = names;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(keys, sorted);

  // Exported again: the file is replaced, not doubled.
  EXPECT_EQ(ok("ExportRunFailures", json::array({id, run["start"], box_.path("out")})), path);
  EXPECT_EQ(std::distance(fs::directory_iterator(box_.path("out")), fs::directory_iterator()), 1);
}

TEST_F(HistoryCommandsTest, RefusesAnExportItCannotMake) {
  start();
  const std::string src = tree("src", {{"a.txt", "a"}});
  const std::string id = addFolderTask(src, box_.path("dst"));
  const json run = runToEnd(id);
  fs::create_directories(box_.path("out"));
  auto refused = [&](json start, json folder) {
    return rejected("ExportRunFailures", json::array({id, start, folder}));
  };
  EXPECT_EQ(refused(run["start"], box_.path("out")), "该次执行没有失败文件");
  EXPECT_EQ(refused("2020-01-01T00:00:00Z", box_.path("out")), "该次执行记录不存在");
  EXPECT_TRUE(refused("yesterday", box_.path("out")).starts_with("时间格式错误: "));
  EXPECT_EQ(refused(run["start"], ""), "请选择导出目录");
  EXPECT_EQ(refused(run["start"], "out"), "路径必须是绝对路径");
  EXPECT_EQ(refused(run["start"], box_.path("missing")), "导出目录不存在");
  EXPECT_EQ(refused(run["start"], box_.path("src/a.txt")), "导出目录不存在");
  EXPECT_EQ(rejected("ExportRunFailures", json::array({"ffffffffffffffff", run["start"], "/"})),
            "任务不存在");
  EXPECT_TRUE(fs::is_empty(box_.path("out")));
}

struct NameCase {
  std::string name;
  std::string task;
  std::string file;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class FailureListName : public ::testing::TestWithParam<NameCase> {};

TEST_P(FailureListName, IsOnePlainNameEverySystemHolds) {
  model::RunRecord r;
  r.Name = GetParam().task;
  r.Start = *model::parseRFC3339("2026-12-31T09:05:07.25+08:00");
  EXPECT_EQ(failureListName(r), GetParam().file);
}

INSTANTIATE_TEST_SUITE_P(
    Names, FailureListName,
    ::testing::Values(
        NameCase{"Plain", "照片备份", "照片备份-20261231-090507-失败清单.csv"},
        NameCase{"Separators", "a/b\\c", "a_b_c-20261231-090507-失败清单.csv"},
        NameCase{"UpAndOut", "../..", "_-20261231-090507-失败清单.csv"},
        NameCase{"WindowsForbidden", "<>:\"|?*", "_______-20261231-090507-失败清单.csv"},
        NameCase{"ControlCharacters", "a\nb\tc", "a_b_c-20261231-090507-失败清单.csv"},
        NameCase{"BlanksAndDotsAtTheEnds", " .x. ", "x-20261231-090507-失败清单.csv"},
        NameCase{"Empty", "", "任务-20261231-090507-失败清单.csv"}),
    [](const auto& info) { return info.param.name; });

TEST(FailureListNameLength, IsCutAtACharacterBoundary) {
  model::RunRecord r;
  for (int i = 0; i < 60; ++i) r.Name += "照";  // 3 bytes each
  r.Start = *model::parseRFC3339("2026-12-31T09:05:07Z");
  const std::string name = failureListName(r);
  const std::string part = name.substr(0, name.find("-2026"));
  EXPECT_EQ(part.size(), 99u);  // 33 whole characters in 100 bytes
  EXPECT_EQ(name.substr(part.size()), "-20261231-090507-失败清单.csv");
}

}  // namespace
}  // namespace velmorin::app::testing
