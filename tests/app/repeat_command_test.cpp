// SetTaskRepeat: the rule's refusals, what a task stores for each kind, and how it meets the
// one-time schedule of ScheduleTask.
#include "support.hpp"

namespace velmorin::app::testing {
namespace {

// 2030-03-17T12:34:56.5Z.
const model::Moment kCallTime{1'899'979'200 + 34 * 60 + 56, 500'000'000, 0};

// Reads the task file from disk instead of asking the App, so the tests see what was really
// stored. Gives null when no entry has this id; text that is not JSON makes parse throw.
json taskInFile(const Sandbox& box, const std::string& id) {
  auto file = json::parse(readFile(box.dataDir() + "/tasks.json"));
  for (const auto& t : file["tasks"]) {
    if (t["id"] == id) return t;
  }
  return nullptr;
}

// Each test gets its own sandbox, App and folder task. The task starts with neither a rule nor a
// schedule, so whatever the file shows later comes from the test's own calls.
class RepeatCommands : public AppFixture {
 protected:
  void SetUp() override {
    // The fixed clock lets the tests work out the next moment exactly instead of allowing for the
    // time a call takes.
    start({.now = [] { return kCallTime; }});
    id = addFolderTask(tree("src", {}), box_.path("dst"));
  }
  std::string id;
};

// One refused rule and the reply it must get.
struct RepeatRefusal {
  // Becomes the suffix of the generated test's name, so it must be unique among the cases and hold
  // just letters, digits or underscores.
  const char* name;
  json repeat;
  const char* text;
  const char* where;  // "code:field@index"
};

// Joins the fixture to the case table, so every case runs against a fresh App and task and no
// refusal can affect the next.
class RepeatRefusals : public RepeatCommands,
                       public ::testing::WithParamInterface<RepeatRefusal> {};

TEST_P(RepeatRefusals, NameTheRuleAndTheMemberAndChangeNothing) {
  const auto& c = GetParam();
  auto reply = call("SetTaskRepeat", json::array({id, c.repeat}));
  ASSERT_EQ(reply.kind, bridge::CallReply::Kind::Rejected) << reply.text;
  EXPECT_EQ(reply.text, c.text);
  // The refusal is optional and is dereferenced below, so the test has to stop here when it is
  // absent.
  ASSERT_TRUE(reply.refusal);
  // Folds three members into one string to compare. For weekdays {1, 0} it is
  // "weekdayRange:weekdays@1", as the 0 stands at position 1; an index of -1 means that no single
  // list entry is at fault.
  EXPECT_EQ(
      reply.refusal->code + ":" + reply.refusal->field + "@" + std::to_string(reply.refusal->index),
      c.where);
  // A refused rule must leave no trace in the file: no "repeat" member, and scheduleAt still
  // present as null. Reading through a const json needs that key to exist.
  const json stored = taskInFile(box_, id);
  EXPECT_FALSE(stored.contains("repeat")) << stored;
  EXPECT_EQ(stored["scheduleAt"], nullptr);
}

// The numbers sit just outside their ranges: 0 and 169 for hours, 0 and 8 for weekdays, 24:00 for
// the time. 18446744073709551615 is the largest unsigned 64-bit value and would turn into -1 if
// narrowed to a signed one. For weekdays {3, 5, 3} the index is 2, the second 3 and not the first.
// Fractions are refused by the rule here, while a number sent as a string counts as a bad call.
INSTANTIATE_TEST_SUITE_P(
    Cases, RepeatRefusals,
    ::testing::Values(
        RepeatRefusal{"unknownKind",
                      {{"every", "month"}, {"at", "02:00"}},
                      "重复方式无效: month",
                      "repeatKind:every@-1"},
        RepeatRefusal{"noKind", json::object(), "重复方式无效: ", "repeatKind:every@-1"},
        RepeatRefusal{"noTime",
                      {{"every", "day"}},
                      "执行时间应为 HH:MM（00:00 至 23:59）: ",
                      "repeatTime:at@-1"},
        RepeatRefusal{"hourOutOfRange",
                      {{"every", "day"}, {"at", "24:00"}},
                      "执行时间应为 HH:MM（00:00 至 23:59）: 24:00",
                      "repeatTime:at@-1"},
        RepeatRefusal{"timeWithSeconds",
                      {{"every", "week"}, {"at", "02:00:00"}, {"weekdays", {1}}},
                      "执行时间应为 HH:MM（00:00 至 23:59）: 02:00:00",
                      "repeatTime:at@-1"},
        RepeatRefusal{"noWeekdays",
                      {{"every", "week"}, {"at", "02:00"}, {"weekdays", json::array()}},
                      "每周重复须至少选择一天",
                      "noWeekdays:weekdays@-1"},
        RepeatRefusal{"weekdaysMissing",
                      {{"every", "week"}, {"at", "02:00"}},
                      "每周重复须至少选择一天",
                      "noWeekdays:weekdays@-1"},
        RepeatRefusal{"weekdayZero",
                      {{"every", "week"}, {"at", "02:00"}, {"weekdays", {1, 0}}},
                      "星期应为 1 至 7 的整数（周一为 1）",
                      "weekdayRange:weekdays@1"},
        RepeatRefusal{"weekdayEight",
                      {{"every", "week"}, {"at", "02:00"}, {"weekdays", {8}}},
                      "星期应为 1 至 7 的整数（周一为 1）",
                      "weekdayRange:weekdays@0"},
        RepeatRefusal{"weekdayFraction",
                      {{"every", "week"}, {"at", "02:00"}, {"weekdays", {2.5}}},
                      "星期应为 1 至 7 的整数（周一为 1）",
                      "weekdayRange:weekdays@0"},
        RepeatRefusal{"weekdayTwice",
                      {{"every", "week"}, {"at", "02:00"}, {"weekdays", {3, 5, 3}}},
                      "星期不能重复选择",
                      "weekdayTwice:weekdays@2"},
        RepeatRefusal{"zeroHours",
                      {{"every", "hours"}, {"hours", 0}},
                      "间隔小时数应为 1 至 168 的整数",
                      "repeatHours:hours@-1"},
        RepeatRefusal{"tooManyHours",
                      {{"every", "hours"}, {"hours", 169}},
                      "间隔小时数应为 1 至 168 的整数",
                      "repeatHours:hours@-1"},
        RepeatRefusal{"fractionalHours",
                      {{"every", "hours"}, {"hours", 1.5}},
                      "间隔小时数应为 1 至 168 的整数",
                      "repeatHours:hours@-1"},
        RepeatRefusal{"hoursBeyond64Bits",
                      {{"every", "hours"}, {"hours", 18446744073709551615u}},
                      "间隔小时数应为 1 至 168 的整数",
                      "repeatHours:hours@-1"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RepeatCommands, EachKindStoresItsOwnMembersAndItsNextMomentAtOnce) {
  // The "at" sent along does not belong to an hourly rule; it is accepted but not stored.
  ok("SetTaskRepeat", json::array({id, {{"every", "hours"}, {"hours", 6}, {"at", "02:00"}}}));
  // Read straight after the reply without waiting, so the rule must already be in the file when
  // the call returns.
  json stored = taskInFile(box_, id);
  EXPECT_EQ(stored["repeat"], json({{"every", "hours"}, {"hours", 6}}));
  // Six hours from the minute of the call.
  EXPECT_EQ(*model::parseRFC3339(stored["scheduleAt"].get<std::string>()),
            (model::Moment{kCallTime.unixSeconds - 56 + 6 * 3600, 0, 0}));

  // Replaces the hourly rule. The weekdays are sent out of order and with a stray "hours", to show
  // that the stored list is sorted and the foreign member dropped.
  ok("SetTaskRepeat",
     json::array(
         {id, {{"every", "week"}, {"at", "23:59"}, {"weekdays", {7, 1, 3}}, {"hours", 6}}}));
  stored = taskInFile(box_, id);
  EXPECT_EQ(stored["repeat"], json({{"every", "week"}, {"at", "23:59"}, {"weekdays", {1, 3, 7}}}));
  const auto next = model::parseRFC3339(stored["scheduleAt"].get<std::string>());
  ASSERT_TRUE(next);
  // Checks a window, not an exact moment: strictly after the call and at most 7 * 86400 = 604800
  // seconds later, since a chosen weekday comes round within a week.
  EXPECT_GT(*next, kCallTime);
  EXPECT_LE(next->unixSeconds, kCallTime.unixSeconds + 7 * 86400);

  ok("SetTaskRepeat", json::array({id, {{"every", "day"}, {"at", "02:00"}}}));
  // Both listings must carry the rule in the same form as the file.
  EXPECT_EQ(ok("ListTasks")[0]["repeat"], json({{"every", "day"}, {"at", "02:00"}}));
  EXPECT_EQ(ok("ListTaskRows")[0]["repeat"], json({{"every", "day"}, {"at", "02:00"}}));

  // No rule: the task stops repeating, and its next moment goes with the rule.
  ok("SetTaskRepeat", json::array({id, nullptr}));
  stored = taskInFile(box_, id);
  EXPECT_FALSE(stored.contains("repeat")) << stored;
  EXPECT_EQ(stored["scheduleAt"], nullptr);

  // Even taking a rule away needs an existing task; an unknown id is rejected, not ignored.
  EXPECT_EQ(rejected("SetTaskRepeat", json::array({"0123456789abcdef", nullptr})), "任务不存在");
}

// Works through one task in sequence, each step starting from the schedule the previous one left,
// so the order of the calls matters.
TEST_F(RepeatCommands, MeetsTheOneTimeSchedule) {
  // No rule leaves a one-time moment as it is.
  ok("ScheduleTask", json::array({id, "2031-01-01T08:00:00Z"}));
  ok("SetTaskRepeat", json::array({id, nullptr}));
  EXPECT_EQ(taskInFile(box_, id)["scheduleAt"], "2031-01-01T08:00:00Z");

  // A rule replaces it with its own next moment.
  ok("SetTaskRepeat", json::array({id, {{"every", "hours"}, {"hours", 1}}}));
  // The call's 56 seconds are cut off before the hour is added: 12:34:56 gives 13:34:00, and the
  // 2031 moment is gone.
  EXPECT_EQ(*model::parseRFC3339(taskInFile(box_, id)["scheduleAt"].get<std::string>()),
            (model::Moment{kCallTime.unixSeconds - 56 + 3600, 0, 0}));

  // A moment set later is where the repeating goes on from.
  ok("ScheduleTask", json::array({id, "2031-01-01T08:00:00Z"}));
  // ScheduleTask changes the next moment but must keep the hourly rule.
  json stored = taskInFile(box_, id);
  EXPECT_EQ(stored["scheduleAt"], "2031-01-01T08:00:00Z");
  EXPECT_EQ(stored["repeat"], json({{"every", "hours"}, {"hours", 1}}));

  // Clearing the schedule clears all of it.
  ok("ScheduleTask", json::array({id, ""}));
  stored = taskInFile(box_, id);
  EXPECT_EQ(stored["scheduleAt"], nullptr);
  EXPECT_FALSE(stored.contains("repeat")) << stored;
}

// Shape is checked before the rule. {"at": 230} also lacks "every", which alone would be rejected
// as an unknown kind, yet the wrong type makes it a bad call.
TEST_F(RepeatCommands, ARuleOfTheWrongShapeIsABadCall) {
  for (const json& bad :
       {json("day"), json::array(), json({{"every", 1}}), json({{"at", 230}}),
        json({{"weekdays", 1}}), json({{"weekdays", {"mon"}}}), json({{"hours", "6"}})}) {
    auto r = call("SetTaskRepeat", json::array({id, bad}));
    EXPECT_EQ(r.kind, bridge::CallReply::Kind::BadArguments) << bad << ": " << r.text;
  }
  // Leaving the argument out is not the same as passing null, which is a valid request to stop
  // repeating.
  EXPECT_EQ(call("SetTaskRepeat", json::array({id})).kind, bridge::CallReply::Kind::BadArguments);
  EXPECT_FALSE(taskInFile(box_, id).contains("repeat"));
}

}  // namespace
}  // namespace velmorin::app::testing
