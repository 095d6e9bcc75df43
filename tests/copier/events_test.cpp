#include "copier/events.hpp"

#include <gtest/gtest.h>

namespace velmorin::copier {
namespace {

TEST(EventsJson, ProgressPayload) {
  ProgressPayload p{"0123456789abcdef", 1, 2, 30, 40, "a/\"b\".txt", 1.5};
  std::string out;
  appendJson(out, p);
  EXPECT_EQ(out, R"({"taskId":"0123456789abcdef","filesDone":1,"filesTotal":2,"bytesDone":30,)"
                 R"("bytesTotal":40,"currentFile":"a/\"b\".txt","speedBps":1.5})");
}

TEST(EventsJson, FileEventEscapesAndWritesTheMoment) {
  FileEvent e{"id", "目录/a\\b\n\x01.txt", model::FileAction::Failed,
              7,    "open x: \"denied\"",  model::Moment{1'765'790'000, 120'000'000, 8 * 3600}};
  std::string out;
  appendJson(out, e);
  EXPECT_EQ(out,
            "{\"taskId\":\"id\",\"relPath\":\"目录/a\\\\b\\n\\u0001.txt\",\"action\":\"failed\","
            "\"size\":7,\"error\":\"open x: \\\"denied\\\"\","
            "\"at\":\"2025-12-15T17:13:20.12+08:00\"}");
}

// File names may hold any bytes; the page must still get valid UTF-8, so a byte that is
// not part of a character is written as U+FFFD, like in the task file.
TEST(EventsJson, BytesThatAreNotUtf8BecomeReplacementCharacters) {
  ProgressPayload p;
  p.CurrentFile =
      "a\xff"
      "b";
  std::string out;
  appendJson(out, p);
  EXPECT_NE(out.find("\"currentFile\":\"a\uFFFD"
                     "b\""),
            std::string::npos)
      << out;
  EXPECT_NE(out.find(R"("speedBps":0})"), std::string::npos) << out;
}

}  // namespace
}  // namespace velmorin::copier
