// The notice of a task's end: asked of the shell when the setting is on, naming the task and
// how its run ended; nothing when the setting is off.
#include <filesystem>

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
  start();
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
    ::testing::Values(NoticeCase{"Done", true, "clean", "done", {"Velmorin|任务「备份」完成"}},
                      NoticeCase{"DoneWithFailures",
                                 true,
                                 "oneFailure",
                                 "done",
                                 {"Velmorin|任务「备份」完成（1 个失败）"}},
                      NoticeCase{
                          "Failed", true, "sourceGone", "failed", {"Velmorin|任务「备份」失败"}},
                      NoticeCase{"SettingOff", false, "clean", "done", {}}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace velmorin::app::testing
