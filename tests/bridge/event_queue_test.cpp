// The bounded queue of one page connection: coalescing of progress per task when full and
// in each message taken, and refusal (overflow) when nothing can be coalesced.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "bridge/event_queue.hpp"

namespace velmorin::bridge {
namespace {

// "P:A3" is progress of task A with counter 3; "S:1" a status event; "F:1" a file event.
EventPtr ev(const std::string& code) {
  std::string kind = code.substr(0, 1), rest = code.substr(2);
  if (kind == "P") {
    return makeEvent("task:progress", nlohmann::json{{"taskId", rest.substr(0, 1)},
                                                     {"filesDone", std::stoi(rest.substr(1))}}
                                          .dump());
  }
  return makeEvent(kind == "S" ? "task:status" : "task:file",
                   nlohmann::json{{"n", std::stoi(rest)}}.dump());
}

// The reverse of ev(), so that expected and actual queues can be compared as short codes.
std::string code(const nlohmann::json& e) {
  std::string name = e[0];
  if (name == "task:progress") {
    return "P:" + e[1]["taskId"].get<std::string>() + std::to_string(e[1]["filesDone"].get<int>());
  }
  return (name == "task:status" ? "S:" : "F:") + std::to_string(e[1]["n"].get<int>());
}

// Takes one message and returns its events as codes. The caller's check that the queue is then
// empty shows that one message carries everything queued.
std::vector<std::string> drain(EventQueue& q) {
  std::string message;
  q.TakeMessage(message);
  EXPECT_TRUE(message.starts_with("data: ") && message.ends_with("\n\n")) << message;
  // Skips the six characters of "data: "; the line breaks at the end are whitespace to the JSON
  // parser.
  auto batch = nlohmann::json::parse(message.substr(6));
  std::vector<std::string> out;
  for (auto& e : batch) out.push_back(code(e));
  return out;
}

struct QueueCase {
  std::string name;
  size_t capacity;
  std::vector<std::string> pushes;
  std::vector<std::string> queued;  // after all pushes that were accepted
  // The result of the last push only; a refusal before it would go unnoticed.
  bool lastAccepted;
};

void PrintTo(const QueueCase& c, std::ostream* os) { *os << c.name; }

class QueueTable : public ::testing::TestWithParam<QueueCase> {};

TEST_P(QueueTable, KeepsWhatMatters) {
  const auto& c = GetParam();
  EventQueue q(c.capacity);
  bool accepted = true;
  for (const auto& p : c.pushes) accepted = q.Push(ev(p));
  EXPECT_EQ(accepted, c.lastAccepted);
  EXPECT_EQ(drain(q), c.queued);
  EXPECT_TRUE(q.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Shell, QueueTable,
    ::testing::Values(
        QueueCase{"room_left_keeps_every_status_and_file",
                  8,
                  {"S:1", "P:A1", "F:2", "P:B1", "F:3"},
                  {"S:1", "P:A1", "F:2", "P:B1", "F:3"},
                  true},
        QueueCase{"a_message_carries_the_newest_progress_per_task",
                  8,
                  {"P:A1", "F:1", "P:B1", "P:A2", "S:1", "P:B2", "P:A3"},
                  {"F:1", "S:1", "P:B2", "P:A3"},
                  true},
        QueueCase{"full_keeps_newest_progress_per_task",
                  4,
                  {"P:A1", "P:B1", "P:A2", "S:1", "P:B2"},
                  {"P:A2", "S:1", "P:B2"},
                  true},
        QueueCase{"coalesced_progress_keeps_its_newest_place",
                  3,
                  {"P:A1", "S:1", "P:A2", "F:2"},
                  {"S:1", "P:A2", "F:2"},
                  true},
        QueueCase{"status_and_file_are_never_dropped",
                  3,
                  {"S:1", "F:2", "S:3", "F:4"},
                  {"S:1", "F:2", "S:3"},
                  false},
        QueueCase{
            "progress_alone_never_overflows", 2, {"P:A1", "P:A2", "P:A3", "P:A4"}, {"P:A4"}, true},
        QueueCase{"one_per_task_survives", 2, {"P:A1", "P:B1", "P:C1"}, {"P:A1", "P:B1"}, false}),
    [](const auto& info) { return info.param.name; });

// Payloads are JSON text and go in unchanged: the string "t" keeps its quotes and is not quoted
// again.
TEST(EventQueue, MessageCarriesEventsInOrder) {
  EventQueue q(8);
  q.Push(makeEvent("a:b", R"({"x":1})"));
  q.Push(makeEvent("c:d", R"("t")"));
  std::string message;
  q.TakeMessage(message);
  EXPECT_EQ(message, "data: [[\"a:b\",{\"x\":1}],[\"c:d\",\"t\"]]\n\n");
}

// A raw line break would end the data line of the stream early. Breaks between JSON tokens are
// dropped, while the escaped \n inside the string stays escaped and is a line break again after
// parsing.
TEST(EventQueue, LineBreaksNeverReachTheStream) {
  auto e = makeEvent("x:y", "{\n  \"a\": \"b\\nc\"\r\n}");
  EXPECT_EQ(e->frame.find('\n'), std::string::npos);
  EXPECT_EQ(nlohmann::json::parse(e->frame)[1]["a"], "b\nc");
}

}  // namespace
}  // namespace velmorin::bridge
