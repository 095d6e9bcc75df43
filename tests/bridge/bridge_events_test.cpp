// The event stream over a real connection: order, batching, and what a page that stops
// reading gets — coalesced progress, every other event, or a closed stream.
#include <gtest/gtest.h>

#include <map>
#include <thread>
#include <utility>

#include "bridge_fixture.hpp"

namespace velmorin::bridge::testing {
namespace {

using nlohmann::json;

// Every event of a stream in order, with how many messages carried them.
struct Received {
  std::vector<std::pair<std::string, json>> events;
  int messages = 0;
};

// Reads until `count` events came or the stream ended.
Received readEvents(HttpConnection& c, size_t count) {
  Received r;
  while (r.events.size() < count) {
    auto data = c.NextEventData();
    if (!data) break;
    auto batch = json::parse(*data);
    EXPECT_TRUE(batch.is_array() && !batch.empty()) << *data;
    ++r.messages;
    for (auto& e : batch) r.events.emplace_back(e.at(0).get<std::string>(), e.at(1));
  }
  return r;
}

std::string progress(const std::string& task, int seq, const std::string& padding = "") {
  return json{{"taskId", task}, {"seq", seq}, {"currentFile", padding}}.dump();
}

TEST_F(BridgeTest, EventsArriveInOrderBatched) {
  auto c = Subscribe();
  constexpr int kCount = 300;
  for (int i = 0; i < kCount; ++i) server_->events().Emit("task:file", json{{"seq", i}}.dump());
  auto r = readEvents(*c, kCount);
  ASSERT_EQ(r.events.size(), size_t{kCount});
  for (int i = 0; i < kCount; ++i) {
    EXPECT_EQ(r.events[i].first, "task:file");
    EXPECT_EQ(r.events[i].second["seq"], i);
  }
  // Emitted back to back, they share messages.
  EXPECT_LT(r.messages, kCount);
}

TEST_F(BridgeTest, PayloadsKeepTheirJsonForm) {
  auto c = Subscribe();
  json payload = {{"taskId", "0123456789abcdef"}, {"status", "failed"}, {"error", "行\n二"}};
  server_->events().Emit("task:status", payload.dump(2));  // pretty: spans lines
  server_->events().Emit("update:stage", json("正在下载").dump());
  server_->events().Emit("app:recover", "");
  auto r = readEvents(*c, 3);
  ASSERT_EQ(r.events.size(), 3u);
  EXPECT_EQ(r.events[0].second, payload);
  EXPECT_EQ(r.events[1].second, "正在下载");
  EXPECT_TRUE(r.events[2].second.is_null());
}

TEST_F(BridgeTest, EveryPageGetsEveryEvent) {
  auto a = Subscribe();
  auto b = Subscribe();
  server_->events().Emit("x:one", "1");
  server_->events().Emit("x:two", "2");
  for (auto* c : {a.get(), b.get()}) {
    auto r = readEvents(*c, 2);
    ASSERT_EQ(r.events.size(), 2u);
    EXPECT_EQ(r.events[0].first, "x:one");
    EXPECT_EQ(r.events[1].second, 2);
  }
}

TEST_F(BridgeTest, StopEndsOpenStreams) {
  auto a = Subscribe();
  auto b = Subscribe();
  server_->events().Emit("x:one", "1");
  EXPECT_EQ(readEvents(*a, 1).events.size(), 1u);
  server_->Stop();
  EXPECT_FALSE(a->NextEventData().has_value());
  EXPECT_TRUE(b->PeerClosed());
  EXPECT_EQ(server_->events().SubscriberCount(), 0u);
}

class SlowPageTest : public BridgeTest {
  BridgeOptions options() override {
    BridgeOptions o;
    o.events.queueCapacity = 1024;
    // This page only pauses while the test emits, however slowly a sanitizer build does.
    o.writeTimeout = std::chrono::seconds(600);
    return o;
  }
};

// A page that stops reading while two runs report: once the socket and the queue are
// full, progress is coalesced per task, while status and file events all arrive, and
// everything that arrives keeps emission order.
TEST_F(SlowPageTest, ProgressCoalescesAndNothingElseIsLost) {
  auto c = Subscribe(4096);
  const std::string padding(2048, 'p');
  constexpr int kEvents = 20000;  // ~40 MiB: far more than the socket can hold
  std::vector<int> others;
  std::map<std::string, int> lastProgress;
  for (int seq = 0; seq < kEvents; ++seq) {
    if (seq % 200 == 0) {
      server_->events().Emit("task:status", json{{"seq", seq}}.dump());
      others.push_back(seq);
    } else if (seq % 100 == 0) {
      server_->events().Emit("task:file", json{{"seq", seq}}.dump());
      others.push_back(seq);
    } else {
      std::string task = seq % 2 ? "A" : "B";
      server_->events().Emit("task:progress", progress(task, seq, padding));
      lastProgress[task] = seq;
    }
  }
  server_->events().Emit("task:status", json{{"seq", kEvents}}.dump());
  others.push_back(kEvents);
  ASSERT_EQ(server_->events().SubscriberCount(), 1u) << "the stream was closed";

  Received r;
  std::vector<int> gotOthers;
  std::map<std::string, int> gotLast;
  int last = -1;
  size_t progressCount = 0;
  while (gotOthers.empty() || gotOthers.back() != kEvents) {
    auto batch = readEvents(*c, 1);
    ASSERT_FALSE(batch.events.empty()) << "stream ended early";
    for (auto& [name, payload] : batch.events) {
      int seq = payload["seq"];
      EXPECT_GT(seq, last) << "out of emission order";
      last = seq;
      if (name == "task:progress") {
        ++progressCount;
        gotLast[payload["taskId"]] = seq;
      } else {
        gotOthers.push_back(seq);
      }
    }
  }
  EXPECT_EQ(gotOthers, others);
  EXPECT_EQ(gotLast, lastProgress) << "the newest progress of each task must arrive";
  EXPECT_LT(progressCount, size_t(kEvents) - others.size()) << "nothing was coalesced";
}

class TinyQueueTest : public BridgeTest {
  BridgeOptions options() override {
    BridgeOptions o;
    o.events.queueCapacity = 16;
    return o;
  }
};

// Events that may not be dropped fill the queue of a page that stopped reading: its
// stream is closed rather than an event lost, and what it did get is a gap-free prefix.
TEST_F(TinyQueueTest, FullQueueClosesTheStream) {
  auto c = Subscribe(4096);
  const std::string padding(1024, 'f');
  int emitted = 0;
  // Bounded by count, not time: 200 MiB would overrun any socket buffer many times.
  while (server_->events().SubscriberCount() > 0 && emitted < 200000) {
    server_->events().Emit("task:file", json{{"seq", emitted}, {"relPath", padding}}.dump());
    ++emitted;
  }
  ASSERT_EQ(server_->events().SubscriberCount(), 0u);
  server_->events().Emit("task:file", json{{"seq", emitted}}.dump());

  auto r = readEvents(*c, size_t(emitted) + 1);
  ASSERT_LT(r.events.size(), size_t(emitted));
  for (size_t i = 0; i < r.events.size(); ++i) EXPECT_EQ(r.events[i].second["seq"], int(i));
  // The page reconnects and is served again.
  auto again = Subscribe();
  server_->events().Emit("task:status", "{}");
  EXPECT_EQ(readEvents(*again, 1).events.size(), 1u);
}

// A stream takes the file events of the one task its page shows, and every other event.
TEST_F(BridgeTest, FileEventsGoOnlyToTheStreamWatchingTheirTask) {
  std::string idA, idB, idC;
  auto a = Subscribe(0, &idA);
  auto b = Subscribe(0, &idB);
  auto c = Subscribe(0, &idC);
  EXPECT_FALSE(idA.empty());
  EXPECT_NE(idA, idB);
  EXPECT_NE(idB, idC);
  auto& hub = server_->events();
  EXPECT_FALSE(hub.Watched("T1"));
  for (const auto& [stream, task] : {std::pair{idA, "T1"}, std::pair{idB, "T2"}}) {
    auto res = Watch(stream, task);
    ASSERT_TRUE(res.has_value());
    EXPECT_EQ(res->status, 204);
    EXPECT_EQ(res->body, "");
  }
  EXPECT_TRUE(hub.Watched("T1"));
  EXPECT_TRUE(hub.Watched("T2"));
  EXPECT_FALSE(hub.Watched("T3"));
  EXPECT_FALSE(hub.Watched(""));

  hub.EmitWatched("T1", "task:file", json{{"seq", 1}}.dump());
  hub.EmitWatched("T2", "task:file", json{{"seq", 2}}.dump());
  hub.EmitWatched("T3", "task:file", json{{"seq", 3}}.dump());
  hub.Emit("task:status", json{{"seq", 4}}.dump());
  auto seqs = [](HttpConnection& s, size_t count) {
    std::vector<std::pair<std::string, int>> out;
    for (auto& [name, payload] : readEvents(s, count).events)
      out.emplace_back(name, payload["seq"]);
    return out;
  };
  using Seen = std::vector<std::pair<std::string, int>>;
  EXPECT_EQ(seqs(*a, 2), (Seen{{"task:file", 1}, {"task:status", 4}}));
  EXPECT_EQ(seqs(*b, 2), (Seen{{"task:file", 2}, {"task:status", 4}}));
  EXPECT_EQ(seqs(*c, 1), (Seen{{"task:status", 4}}));

  // The drawer closes on one page, and the other page goes away: nobody watches.
  ASSERT_EQ(Watch(idA, "")->status, 204);
  EXPECT_FALSE(hub.Watched("T1"));
  b.reset();
  for (int i = 0; i < 200 && hub.Watched("T2"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_FALSE(hub.Watched("T2"));
  hub.EmitWatched("T1", "task:file", json{{"seq", 5}}.dump());
  hub.Emit("task:status", json{{"seq", 6}}.dump());
  EXPECT_EQ(seqs(*a, 1), (Seen{{"task:status", 6}}));
}

TEST_F(BridgeTest, AWatchNamesAnOpenStreamInAnObject) {
  std::string id;
  auto s = Subscribe(0, &id);
  EXPECT_EQ(Watch("no such stream", "T1")->status, 404);
  for (const std::string body :
       {"[]", R"({"stream": 1, "taskId": "T1"})", R"({"stream": "x"})", "not json"}) {
    auto res = roundTrip(port_, makeRequest("POST", "/api/events/watch",
                                            {{"Host", host()},
                                             {"X-Velmorin-Token", kToken},
                                             {"Content-Type", "application/json"}},
                                            body));
    ASSERT_TRUE(res.has_value()) << body;
    EXPECT_EQ(res->status, 400) << body;
  }
  EXPECT_FALSE(server_->events().Watched("T1"));
  s.reset();
  for (int i = 0; i < 200 && server_->events().SubscriberCount() > 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(Watch(id, "T1")->status, 404);
}

TEST_F(BridgeTest, FirstSubscriberHookRunsOnce) {
  std::atomic<int> firsts{0};
  server_->events().SetFirstSubscriberHook([&] { firsts++; });
  auto a = Subscribe();
  auto b = Subscribe();
  EXPECT_EQ(firsts.load(), 1);
}

}  // namespace
}  // namespace velmorin::bridge::testing
