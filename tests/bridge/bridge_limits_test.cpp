// What the bridge withstands: many open event streams and clients that trickle their
// requests byte by byte while the page calls, deeply nested and oversized bodies, and
// headers that never end. Times are generous bounds on answers that should come at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "bridge_fixture.hpp"
#include "process_memory.hpp"

namespace velmorin::bridge::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::string nested(size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

std::string nestedObjects(size_t depth) {
  std::string s;
  for (size_t i = 0; i < depth; ++i) s += "{\"a\":";
  return s + "1" + std::string(depth, '}');
}

// Clients that each send one byte of a request every 2 to 3 seconds and never finish it,
// until stopped.
class Tricklers {
 public:
  Tricklers(int port, int count) {
    const std::string request =
        "GET /api/events HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n";
    for (int i = 0; i < count; ++i) clients_.push_back(std::make_unique<HttpConnection>(port));
    thread_ = std::thread([this, request] {
      size_t at = 0;
      while (!stop_.load()) {
        for (size_t i = 0; i < clients_.size() && !stop_.load(); ++i) {
          clients_[i]->Send(request.substr(at % request.size(), 1));
          // Spread over 2.5 s: each client sends a byte every 2.5 s.
          std::this_thread::sleep_for(2500ms / clients_.size());
        }
        ++at;
      }
    });
  }
  ~Tricklers() {
    stop_.store(true);
    thread_.join();
  }

 private:
  std::vector<std::unique_ptr<HttpConnection>> clients_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// A call with the read bounded, and how long its answer took.
std::pair<std::optional<HttpResponse>, Clock::duration> timedCall(int port, const std::string& host,
                                                                  std::chrono::milliseconds bound) {
  HttpConnection c(port);
  c.SetReadTimeout(bound);
  auto start = Clock::now();
  c.Send(makeRequest("POST", "/api/call/Echo",
                     {{"Host", host}, {"X-Velmorin-Token", kToken}, {"Content-Type", "application/json"}},
                     "[\"hi\"]"));
  auto res = c.ReadResponse();
  return {res, Clock::now() - start};
}

TEST_F(BridgeTest, CallsAnswerAtOnceBeside256StreamsAnd32Tricklers) {
  // The requests of 256 pages subscribing, sent before any answer is read: a server that
  // gave each stream a thread would have none left for the call.
  std::vector<std::unique_ptr<HttpConnection>> streams;
  for (int i = 0; i < 256; ++i) {
    streams.push_back(std::make_unique<HttpConnection>(port_));
    ASSERT_TRUE(streams.back()->Send(
        makeRequest("GET", "/api/events", {{"Host", host()}, {"X-Velmorin-Token", kToken}})));
  }
  Tricklers tricklers(port_, 32);
  std::this_thread::sleep_for(3s);  // every trickler has started its request

  Clock::duration slowest{};
  for (int i = 0; i < 5; ++i) {
    auto [res, took] = timedCall(port_, host(), 1000ms);
    ASSERT_TRUE(res.has_value()) << "no answer within 1 s";
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->body, R"({"result":"hi"})");
    EXPECT_LT(took, 1s);
    slowest = std::max(slowest, took);
  }
  RecordProperty("slowest_call_us",
                 int(std::chrono::duration_cast<std::chrono::microseconds>(slowest).count()));
  // Every stream was opened and gets events.
  for (auto& s : streams) {
    auto head = s->ReadHead();
    ASSERT_TRUE(head.has_value());
    EXPECT_EQ(head->status, 200);
  }
  EXPECT_EQ(server_->events().SubscriberCount(), 256u);
  server_->events().Emit("task:status", "{}");
  for (auto& s : streams) EXPECT_TRUE(s->NextEventData().has_value());
}

TEST_F(BridgeTest, ASlowMethodHoldsUpNoOtherRequest) {
  // As many slow calls as there are workers, and one more waiting for a worker.
  std::vector<std::thread> slow;
  for (int i = 0; i < 5; ++i) {
    slow.emplace_back([&] {
      auto res = roundTrip(port_, makeRequest("POST", "/api/call/Sleep",
                                              {{"Host", host()},
                                               {"X-Velmorin-Token", kToken},
                                               {"Content-Type", "application/json"}},
                                              "[3000]"));
      EXPECT_TRUE(res && res->status == 200);
    });
  }
  std::this_thread::sleep_for(300ms);
  // The page, its event stream and the shell's info come at once all the same.
  HttpConnection page(port_);
  page.SetReadTimeout(1000ms);
  page.Send(makeRequest("GET", "/", {{"Host", host()}}));
  auto res = page.ReadResponse();
  ASSERT_TRUE(res.has_value());
  EXPECT_EQ(res->status, 200);
  auto stream = Subscribe();
  server_->events().Emit("task:status", "{}");
  stream->SetReadTimeout(1000ms);
  EXPECT_TRUE(stream->NextEventData().has_value());
  for (auto& t : slow) t.join();
}

TEST_F(BridgeTest, AHeaderThatNeverEndsIsDroppedAfterAboutTenSeconds) {
  HttpConnection c(port_);
  // A byte a second keeps the connection busy but never finishes the header.
  const std::string request = "POST /api/call/Echo HTTP/1.1\r\nHost: " + host() + "\r\nX-Pad: ";
  auto start = Clock::now();
  bool sent = true;
  for (size_t i = 0; sent && Clock::now() - start < 15s; ++i) {
    sent = c.Send(std::string(1, i < request.size() ? request[i] : 'x'));
    std::this_thread::sleep_for(1s);
  }
  c.SetReadTimeout(1ms);
  EXPECT_TRUE(c.PeerClosed()) << "still open after 15 s";
  EXPECT_LT(Clock::now() - start, 16s);
}

class ShortBodyTimeoutTest : public BridgeTest {
  BridgeOptions options() override {
    BridgeOptions o;
    o.bodyTimeout = 2s;
    return o;
  }
};

TEST_F(ShortBodyTimeoutTest, ABodyThatNeverEndsIsDropped) {
  HttpConnection c(port_);
  c.Send(makeRequest("POST", "/api/call/Echo",
                     {{"Host", host()},
                      {"X-Velmorin-Token", kToken},
                      {"Content-Type", "application/json"},
                      {"Content-Length", "100"}},
                     "[1,"));
  auto start = Clock::now();
  c.SetReadTimeout(10s);
  EXPECT_TRUE(c.PeerClosed()) << "still open after 10 s";
  EXPECT_LT(Clock::now() - start, 10s);
}

struct DepthCase {
  std::string name;
  std::string path;
  std::string body;
  int status;
};

void PrintTo(const DepthCase& c, std::ostream* os) { *os << c.name; }

class DepthTable : public BridgeTest, public ::testing::WithParamInterface<DepthCase> {};

TEST_P(DepthTable, RefusesNestingDeeperThan64) {
  const auto& c = GetParam();
  auto res = roundTrip(port_, makeRequest("POST", c.path,
                                          {{"Host", host()},
                                           {"X-Velmorin-Token", kToken},
                                           {"Content-Type", "application/json"}},
                                          c.body));
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, c.status) << res->body;
  if (c.status == 200) {
    EXPECT_EQ(res->body, "{\"result\":" + c.body.substr(1, c.body.size() - 2) + "}");
  }
  if (c.status == 400) {
    EXPECT_TRUE(nlohmann::json::parse(res->body, nullptr, false).contains("error")) << res->body;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Bridge, DepthTable,
    ::testing::Values(
        DepthCase{"depth_64_is_answered", "/api/call/Echo", nested(64), 200},
        DepthCase{"depth_65_is_refused", "/api/call/Echo", nested(65), 400},
        DepthCase{"objects_count_too", "/api/call/Echo", "[" + nestedObjects(64) + "]", 400},
        DepthCase{"brackets_in_strings_do_not_count", "/api/call/Echo",
                  "[\"" + std::string(100, '[') + "\"]", 200},
        DepthCase{"deep_folder_listing_refused", "/api/fs/list", "{\"path\":" + nested(70) + "}", 400},
        DepthCase{"deep_show_refused", "/api/shell/show", nested(65), 400}),
    [](const auto& info) { return info.param.name; });

// The bodies that once took the program to gigabytes: 8 MiB of nested arrays each, four
// at a time.
TEST_F(BridgeTest, DeeplyNestedBodiesAreRefusedWithoutBuildingThem) {
  if (!memoryIsMeasurable()) GTEST_SKIP() << "memory is not measured under a sanitizer or on Windows";
  const std::string body = nested(4u << 20);  // 8 MiB
  resetPeakMemory();
  const size_t before = peakMemoryKib();
  std::vector<std::unique_ptr<HttpConnection>> clients;
  for (int i = 0; i < 4; ++i) {
    clients.push_back(std::make_unique<HttpConnection>(port_));
    clients.back()->Send(makeRequest(
        "POST", "/api/call/Echo",
        {{"Host", host()}, {"X-Velmorin-Token", kToken}, {"Content-Type", "application/json"}}, body));
  }
  for (auto& c : clients) {
    auto res = c->ReadResponse();
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 400);
  }
  // The bodies themselves (32 MiB) and the test's own requests are allowed for.
  const size_t grown = peakMemoryKib() - before;
  RecordProperty("peak_growth_kib", int(grown));
  EXPECT_LT(grown, 160u * 1024) << "KiB";
}

TEST_F(BridgeTest, ABodyOver16MiBIsRefusedWithoutBeingRead) {
  if (!memoryIsMeasurable()) GTEST_SKIP() << "memory is not measured under a sanitizer or on Windows";
  const std::string body = "[\"" + std::string(48u << 20, 'x') + "\"]";
  resetPeakMemory();
  const size_t before = peakMemoryKib();
  HttpConnection c(port_);
  c.Send(makeRequest("POST", "/api/call/Echo",
                     {{"Host", host()}, {"X-Velmorin-Token", kToken}, {"Content-Type", "application/json"}},
                     body));
  auto res = c.ReadResponse();
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 413);
  // The test's own request (48 MiB) is counted; nothing of the body on the server side.
  const size_t grown = peakMemoryKib() - before;
  RecordProperty("peak_growth_kib", int(grown));
  EXPECT_LT(grown, (48u + 8) * 1024) << "KiB";
}

}  // namespace
}  // namespace velmorin::bridge::testing
