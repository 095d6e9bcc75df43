// A task's end is told by a notification only while the window is out of the user's sight.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/desktop/notices.hpp"

namespace velmorin::shell::desktop {
namespace {

class FakeNotifier final : public Notifier {
 public:
  void Show(std::string_view title, std::string_view body) override {
    shown.push_back(std::string(title) + "|" + std::string(body));
  }
  std::vector<std::string> shown;
};

struct SightCase {
  std::string name;
  bool inSight;
  std::vector<std::string> shown;
};

class NoticesBySight : public ::testing::TestWithParam<SightCase> {};

TEST_P(NoticesBySight, ShowOnlyOutOfSight) {
  FakeNotifier notifier;
  bool inSight = GetParam().inSight;
  Notices notices(notifier, [&] { return inSight; });
  notices.TaskEnded("Velmorin", "任务「备份」完成（3 个失败）");
  EXPECT_EQ(notifier.shown, GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Window, NoticesBySight,
                         ::testing::Values(SightCase{"InFront", true, {}},
                                           SightCase{"HiddenOrBehind",
                                                     false,
                                                     {"Velmorin|任务「备份」完成（3 个失败）"}}),
                         [](const auto& info) { return info.param.name; });

TEST(Notices, AskTheWindowAtEachEnd) {
  FakeNotifier notifier;
  bool inSight = true;
  Notices notices(notifier, [&] { return inSight; });
  notices.TaskEnded("Velmorin", "一");
  inSight = false;
  notices.TaskEnded("Velmorin", "二");
  inSight = true;
  notices.TaskEnded("Velmorin", "三");
  EXPECT_EQ(notifier.shown, (std::vector<std::string>{"Velmorin|二"}));
}

}  // namespace
}  // namespace velmorin::shell::desktop
