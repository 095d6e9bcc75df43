#include "model/task.hpp"

#include <gtest/gtest.h>

#include "model/sample_task.hpp"

namespace velmorin::model {
namespace {

using testing::filesTask;
using testing::folderTask;

TEST(Clone, KeepsAbsentAndEmptyApart) {
  Task t = folderTask();
  // Only this list is present, though empty; the other optional lists stay absent, so one clone
  // shows both.
  t.DoneKeys = KeyList{};
  const Task c = Clone(t);
  ASSERT_TRUE(c.DoneKeys.has_value());
  EXPECT_TRUE(c.DoneKeys->empty());
  EXPECT_FALSE(c.SkippedKeys.has_value());
  EXPECT_FALSE(c.FailedKeys.has_value());
  EXPECT_FALSE(c.Items.has_value());
  EXPECT_EQ(c, t);
}

TEST(Clone, SharesNothingWithTheSource) {
  // Changes go only through the copy, and the source is then checked against its original values.
  const Task source = filesTask();
  Task c = Clone(source);
  (*c.FailedKeys)["c"] = "new";
  c.ScheduleAt->unixSeconds += 60;
  (*c.Items)[0].Done = false;
  c.SkippedKeys->push_back("more");
  EXPECT_EQ(source.FailedKeys->size(), 2u);
  EXPECT_EQ(*source.ScheduleAt, testing::at("2026-12-15T09:30:00-05:00"));
  EXPECT_TRUE((*source.Items)[0].Done);
  EXPECT_EQ(source.SkippedKeys->size(), 1u);
}

TEST(ResetProgress, ClearsTheRunStateAndKeepsTheRest) {
  Task t = filesTask();
  t.DoneKeys = KeyList{"x"};
  ResetProgress(t);
  EXPECT_EQ(t.Status, model::TaskStatus::Failed);
  EXPECT_TRUE(t.LastError.empty());
  EXPECT_FALSE(t.DoneKeys || t.SkippedKeys || t.FailedKeys);
  EXPECT_EQ(t.Stats, TaskStats{});
  for (const auto& item : *t.Items) EXPECT_FALSE(item.Done);
  EXPECT_TRUE(t.ShutdownAfter);
  EXPECT_TRUE(t.ScheduleAt.has_value());
  EXPECT_EQ(t.Options.ExcludeExt, ".tmp, .bak");
}

TEST(Unfinished, HoldsForTheFourUnfinishedStatuses) {
  const std::pair<const char*, bool> cases[] = {
      {"pending", true}, {"running", true}, {"paused", true}, {"interrupted", true},
      {"done", false},   {"failed", false}, {"", false},      {"Running", false},
  };
  for (const auto& [status, want] : cases) {
    Task t;
    t.Status = OrText<TaskStatus>::fromText(status);
    EXPECT_EQ(Unfinished(t), want) << status;
  }
}

}  // namespace
}  // namespace velmorin::model
