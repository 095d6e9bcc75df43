// The notice of a task's end: asked of the shell when the setting is on, naming the task, how
// its run ended and what it did; nothing when the setting is off. The texts themselves, for
// large counts and long runs, are a table of their own.
#include <filesystem>

#include "app/notice.hpp"
#include "support.hpp"

namespace velmorin::app::testing {
namespace {

struct NoticeCase {
  std::string name;
  bool settingOn;
  std::string outcome;  // "clean", "oneFailure" or "sourceGone"
  std::string status;   // the run's end
  std::vector<std::string> notices;
};

void PrintTo(const NoticeCase& c, std::ostream* os) { *os << c.name; }

class TaskEndNotice : public AppFixture, public ::testing::WithParamInterface<NoticeCase> {};

TEST_P(TaskEndNotice, NamesTheTaskAndTheOutcome) {
  const NoticeCase& c = GetParam();
  // A clock that stands still: the run takes no time.
  AppOptions options;
  options.now = [] { return model::Moment{1'800'000'000, 0, 8 * 3600}; };
  start(std::move(options));
  ok("SaveSettings", json::array({{{"autoStart", false}, {"notifyOnFinish", c.settingOn}}}));
  const std::string src = tree("src", {{"a.txt", "a"}, {"b.txt", "b"}});
  const std::string id =
      ok("AddFolderTask", json::array({"备份", src, box_.path("dst"), json::object()}))["id"];
  if (c.outcome == "oneFailure") {
    // A folder where b.txt should go.
    std::filesystem::create_directories(box_.path("dst/b.txt/in-the-way"));
  } else if (c.outcome == "sourceGone") {
    std::filesystem::remove_all(src);
  }
  ok("RunTaskNow", json::array({id}));
  ASSERT_TRUE(host_.waitStatus(id, c.status));
  EXPECT_EQ(host_.notices(), c.notices);
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, TaskEndNotice,
    ::testing::Values(
        NoticeCase{
            "Done", true, "clean", "done", {"Velmorin|任务「备份」完成：2 个文件，2 B，用时 0 秒"}},
        NoticeCase{"DoneWithFailures",
                   true,
                   "oneFailure",
                   "done",
                   {"Velmorin|任务「备份」完成：1 个文件，1 个失败，1 B，用时 0 秒"}},
        NoticeCase{"Failed", true, "sourceGone", "failed", {"Velmorin|任务「备份」失败"}},
        NoticeCase{"SettingOff", false, "clean", "done", {}}),
    [](const auto& info) { return info.param.name; });

struct TextCase {
  std::string name;
  model::RunRecord run;
  std::string text;
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class RunEndText : public ::testing::TestWithParam<TextCase> {};

TEST_P(RunEndText, NamesTheCountsTheSizeAndTheTime) {
  EXPECT_EQ(runEndText(GetParam().run), GetParam().text);
}

model::RunRecord ended(model::RunOutcome outcome, int64_t copied, int64_t skipped, int64_t failed,
                       int64_t bytes, int64_t seconds) {
  model::RunRecord r;
  r.Name = "照片";
  r.Outcome = outcome;
  r.Start = model::Moment{1'800'000'000, 500'000'000, 0};
  r.End = model::Moment{1'800'000'000 + seconds, 900'000'000, 0};
  r.Copied = copied;
  r.Skipped = skipped;
  r.Failed = failed;
  r.Bytes = bytes;
  return r;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, RunEndText,
    ::testing::Values(
        TextCase{"TheIssuesExample", ended(model::RunOutcome::Done, 1204, 0, 3, 2254857830, 252),
                 "任务「照片」完成：1,204 个文件，3 个失败，2.1 GB，用时 4 分 12 秒"},
        TextCase{"SkipsWhenThereAreAny", ended(model::RunOutcome::Done, 0, 1'000'000, 0, 0, 59),
                 "任务「照片」完成：0 个文件，1,000,000 个跳过，0 B，用时 59 秒"},
        TextCase{"HoursAndEmptyMinutes", ended(model::RunOutcome::Done, 999, 0, 0, 1023, 3605),
                 "任务「照片」完成：999 个文件，1023 B，用时 1 小时 0 分 5 秒"},
        TextCase{"FailedKeepsItsText", ended(model::RunOutcome::Failed, 5, 0, 0, 10, 3),
                 "任务「照片」失败"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace velmorin::app::testing
