/*
 * Checks the JSON of one run's record, which appendRunRecordJson writes and runRecordFromJson
 * reads. The tests fix the order of the members, carry records through both functions, and
 * separate what the reader tolerates, such as unknown members, from what it refuses.
 */
#include "model/run_record.hpp"

#include <gtest/gtest.h>

namespace velmorin::model {
namespace {

TEST(RunRecordJson, MembersInTheirOrderAndReadBack) {
  RunRecord r{"0123456789abcdef",
              "备份 \"照片\"",
              *parseRFC3339("2026-12-31T09:30:00.5+08:00"),
              *parseRFC3339("2026-12-31T09:34:12+08:00"),
              RunOutcome::Done,
              1204,
              7,
              2,
              0,
              2254857830,
              {{"a/b,c.txt", "权限不足"}, {"line\nbreak", ""}}};
  std::string json;
  appendRunRecordJson(json, r);
  // Non-ASCII text passes unescaped, while quotes and line breaks are escaped, so the record stays
  // on one line.
  EXPECT_EQ(json, R"({"taskId":"0123456789abcdef","name":"备份 \"照片\"",)"
                  R"("start":"2026-12-31T09:30:00.5+08:00","end":"2026-12-31T09:34:12+08:00",)"
                  R"("outcome":"done","copied":1204,"skipped":7,"failed":2,"verified":0,)"
                  R"("bytes":2254857830,"failures":[{"key":"a/b,c.txt","error":"权限不足"},)"
                  R"({"key":"line\nbreak","error":""}]})");
  auto back = runRecordFromJson(json);
  ASSERT_TRUE(back.has_value()) << back.error().message();
  EXPECT_EQ(*back, r);
  // Moments compare by instant, so the equality above would not notice a lost offset; it is
  // checked on its own.
  EXPECT_EQ(back->Start.offsetSeconds, 8 * 3600);
}

// A history line of a later version keeps its outcome when read and written again.
TEST(RunRecordJson, AnOutcomeItDoesNotKnowIsKept) {
  const std::string line = R"({"taskId":"t","name":"n","start":"2026-12-31T09:30:00Z",)"
                           R"("end":"2026-12-31T09:31:00Z","outcome":"skippedByRule","copied":0,)"
                           R"("skipped":0,"failed":0,"verified":0,"bytes":0,"failures":[]})";
  auto r = runRecordFromJson(line);
  ASSERT_TRUE(r.has_value()) << r.error().message();
  // The enum value says only Unknown; the rewrite below shows that the text skippedByRule is still
  // held beside it.
  EXPECT_EQ(r->Outcome, RunOutcome::Unknown);
  std::string again;
  appendRunRecordJson(again, *r);
  EXPECT_EQ(again, line);
  // Missing members are accepted, so a record may hold nothing but its outcome.
  auto cancelled = runRecordFromJson(R"({"outcome":"cancelled"})");
  ASSERT_TRUE(cancelled.has_value());
  EXPECT_EQ(cancelled->Outcome, RunOutcome::Cancelled);
}

TEST(RunRecordJson, RefusesTornAndWrongTypedText) {
  std::string json;
  RunRecord record;
  record.TaskID = "t";
  record.Outcome = model::RunOutcome::Done;
  appendRunRecordJson(json, record);
  // Cuts off the end, as when a write stopped halfway.
  EXPECT_FALSE(runRecordFromJson(json.substr(0, json.size() - 3)).has_value());
  EXPECT_FALSE(runRecordFromJson("").has_value());
  EXPECT_FALSE(runRecordFromJson("[]").has_value());
  EXPECT_FALSE(runRecordFromJson(R"({"copied":"1"})").has_value());
  EXPECT_FALSE(runRecordFromJson(R"({"failures":[1]})").has_value());
  EXPECT_FALSE(runRecordFromJson(R"({"start":"yesterday"})").has_value());
  // An unknown member is skipped whole, and null is accepted for the failure list.
  auto unknown = runRecordFromJson(R"({"taskId":"t","later":{"x":[1]},"failures":null})");
  ASSERT_TRUE(unknown.has_value());
  EXPECT_EQ(unknown->TaskID, "t");
}

}  // namespace
}  // namespace velmorin::model
