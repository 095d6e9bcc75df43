// What the hub hands to pages: events from before the first page reach that page once.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "bridge/event_hub.hpp"

namespace velmorin::bridge {
namespace {

std::vector<std::string> names(Subscriber& s) {
  std::vector<std::string> out;
  std::string message;
  while (s.NextMessage(message, std::chrono::milliseconds(50)) == Subscriber::Next::Message) {
    // One stream message: "data: [event, ...]\n\n", each event ["name", payload].
    for (const auto& e : nlohmann::json::parse(message.substr(message.find('[')))) {
      out.push_back(e[0]);
    }
    message.clear();
  }
  return out;
}

TEST(EventHub, EventsBeforeTheFirstPageReachItAndNoLaterPage) {
  EventHub hub({.queueCapacity = 64, .batchWindow = std::chrono::milliseconds(1)});
  hub.Emit("app:recover", R"([{"id":"a"}])");
  auto first = hub.Subscribe();
  hub.Emit("task:status", R"({"taskId":"a","status":"running"})");
  auto second = hub.Subscribe();
  EXPECT_EQ(names(*first), (std::vector<std::string>{"app:recover", "task:status"}));
  EXPECT_TRUE(names(*second).empty());
}

TEST(EventHub, EventsWhileNoPageIsConnectedAfterOneWasAreNotHeld) {
  EventHub hub({.queueCapacity = 64, .batchWindow = std::chrono::milliseconds(1)});
  hub.Unsubscribe(hub.Subscribe());
  hub.Emit("task:status", R"({"taskId":"a","status":"done"})");
  auto next = hub.Subscribe();
  EXPECT_TRUE(names(*next).empty());
}

}  // namespace
}  // namespace velmorin::bridge
