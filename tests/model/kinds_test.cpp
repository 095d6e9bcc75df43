// The texts of the program's enums are the task file's, the history's and the bridge's: each
// is spelled out here once more, so that a changed text fails a test before it changes a
// file a user already has.
#include "model/kinds.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/kinds_print.hpp"

namespace velmorin::model {
namespace {

template <typename E>
using Spelled = std::vector<std::pair<E, std::string_view>>;

template <typename E>
void expectSpelled(const Spelled<E>& want) {
  // Every value the program has, and no more: a value left out here has a text no test reads.
  ASSERT_EQ(std::size(EnumTexts<E>::values), want.size());
  for (const auto& [value, text] : want) {
    SCOPED_TRACE(text);
    EXPECT_EQ(toText(value), text);
    EXPECT_EQ(parse<E>(text), value);
  }
}

TEST(KindTexts, EveryValueRoundTripsWithItsOwnText) {
  expectSpelled<TaskStatus>({{TaskStatus::Pending, "pending"},
                             {TaskStatus::Running, "running"},
                             {TaskStatus::Paused, "paused"},
                             {TaskStatus::Interrupted, "interrupted"},
                             {TaskStatus::Done, "done"},
                             {TaskStatus::Failed, "failed"}});
  expectSpelled<CompareMode>({{CompareMode::Overwrite, "overwrite"},
                              {CompareMode::OneWay, "oneway"},
                              {CompareMode::TwoWay, "twoway"}});
  expectSpelled<TaskType>({{TaskType::Folder, "folder"}, {TaskType::Files, "files"}});
  expectSpelled<RepeatKind>(
      {{RepeatKind::Daily, "day"}, {RepeatKind::Weekly, "week"}, {RepeatKind::Hourly, "hours"}});
  expectSpelled<RunOutcome>({{RunOutcome::Done, "done"},
                             {RunOutcome::Failed, "failed"},
                             {RunOutcome::Paused, "paused"},
                             {RunOutcome::Cancelled, "cancelled"},
                             {RunOutcome::Interrupted, "interrupted"}});
  expectSpelled<FileAction>({{FileAction::Copied, "copied"},
                             {FileAction::Skipped, "skipped"},
                             {FileAction::Failed, "failed"}});
}

// Texts are matched exactly: no case folding, no trimming, and the empty text names nothing.
TEST(KindTexts, OnlyTheExactSpellingParses) {
  for (const char* text : {"", "Done", "DONE", " done", "done ", "don", "unknown"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(parse<TaskStatus>(text));
    EXPECT_FALSE(parse<RunOutcome>(text));
  }
  EXPECT_FALSE(parse<TaskStatus>(std::string_view("done\0", 5)));
  EXPECT_FALSE(parse<CompareMode>("ONEWAY"));
  EXPECT_FALSE(parse<CompareMode>("one-way"));
  EXPECT_FALSE(parse<TaskType>("folders"));
  EXPECT_FALSE(parse<RepeatKind>("daily"));
  EXPECT_FALSE(parse<FileAction>("copy"));
  // A text of one set is not one of another's.
  EXPECT_FALSE(parse<TaskStatus>("cancelled"));
  EXPECT_FALSE(parse<FileAction>("done"));
  EXPECT_EQ(toText(TaskStatus::Unknown), "");
}

struct KeptCase {
  const char* name;
  std::string_view text;
  TaskStatus value;
  bool known;
  friend void PrintTo(const KeptCase& c, std::ostream* os) { *os << c.name; }
};

class OrTextStatus : public ::testing::TestWithParam<KeptCase> {};

// A known text becomes its value and keeps nothing beside it; any other text is kept as it
// came, the empty one too (what a task file without "status" reads as).
TEST_P(OrTextStatus, KeepsTheTextItDoesNotKnow) {
  const KeptCase& c = GetParam();
  const auto s = OrText<TaskStatus>::fromText(c.text);
  EXPECT_EQ(s.value(), c.value);
  EXPECT_EQ(s.known(), c.known);
  EXPECT_EQ(s.text(), c.text);
  EXPECT_TRUE(s == c.value);
  if (c.known) {
    // Read from its text or set as a value: the same in every way, equality included.
    EXPECT_EQ(s, OrText<TaskStatus>(c.value));
  } else {
    EXPECT_NE(s, OrText<TaskStatus>(TaskStatus::Unknown)) << "the text is part of the value";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, OrTextStatus,
    ::testing::Values(KeptCase{"known", "paused", TaskStatus::Paused, true},
                      KeptCase{"later", "archived", TaskStatus::Unknown, false},
                      KeptCase{"otherCase", "Paused", TaskStatus::Unknown, false},
                      KeptCase{"withBytes", std::string_view("a\0\"b\xff", 5), TaskStatus::Unknown,
                               false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OrText, EmptyIsUnknownWithTheEmptyText) {
  const OrText<CompareMode> none;
  EXPECT_EQ(none.value(), CompareMode::Unknown);
  EXPECT_FALSE(none.known());
  EXPECT_EQ(none.text(), "");
  EXPECT_EQ(none, OrText<CompareMode>::fromText(""));
}

TEST(OrText, AValueSetOverAKeptTextDropsIt) {
  auto kind = OrText<RepeatKind>::fromText("month");
  ASSERT_EQ(kind.text(), "month");
  kind = RepeatKind::Weekly;
  EXPECT_EQ(kind.text(), "week");
  EXPECT_EQ(kind, OrText<RepeatKind>::fromText("week"));
}

}  // namespace
}  // namespace velmorin::model
