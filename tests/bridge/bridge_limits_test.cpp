// What the bridge withstands: many open event streams and clients that trickle their
// requests byte by byte while the page calls, deeply nested and oversized bodies, bodies
// that nobody may send, headers that never end, and more connections than it keeps.
// Times are generous bounds on answers that should come at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#ifdef __linux__
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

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
  c.Send(makeRequest(
      "POST", "/api/call/Echo",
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
    ::testing::Values(DepthCase{"depth_64_is_answered", "/api/call/Echo", nested(64), 200},
                      DepthCase{"depth_65_is_refused", "/api/call/Echo", nested(65), 400},
                      DepthCase{"objects_count_too", "/api/call/Echo",
                                "[" + nestedObjects(64) + "]", 400},
                      DepthCase{"brackets_in_strings_do_not_count", "/api/call/Echo",
                                "[\"" + std::string(100, '[') + "\"]", 200},
                      DepthCase{"deep_folder_listing_refused", "/api/fs/list",
                                "{\"path\":" + nested(70) + "}", 400},
                      DepthCase{"deep_show_refused", "/api/shell/show", nested(65), 400}),
    [](const auto& info) { return info.param.name; });

// The bodies that once took the program to gigabytes: 8 MiB of nested arrays each, four
// at a time.
TEST_F(BridgeTest, DeeplyNestedBodiesAreRefusedWithoutBuildingThem) {
  if (!memoryIsMeasurable())
    GTEST_SKIP() << "memory is not measured under a sanitizer or on Windows";
  const std::string body = nested(4u << 20);  // 8 MiB
  resetPeakMemory();
  const size_t before = peakMemoryKib();
  std::vector<std::unique_ptr<HttpConnection>> clients;
  for (int i = 0; i < 4; ++i) {
    clients.push_back(std::make_unique<HttpConnection>(port_));
    clients.back()->Send(makeRequest(
        "POST", "/api/call/Echo",
        {{"Host", host()}, {"X-Velmorin-Token", kToken}, {"Content-Type", "application/json"}},
        body));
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
  if (!memoryIsMeasurable())
    GTEST_SKIP() << "memory is not measured under a sanitizer or on Windows";
  const std::string body = "[\"" + std::string(48u << 20, 'x') + "\"]";
  resetPeakMemory();
  const size_t before = peakMemoryKib();
  HttpConnection c(port_);
  c.Send(makeRequest(
      "POST", "/api/call/Echo",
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

// Sixty clients without the token, each declaring 15 MiB: none of the bodies is kept, so
// the process stays far below the 900 MiB their bodies would take.
TEST_F(BridgeTest, BodiesNobodyMaySendAreNeverKept) {
  if (!memoryIsMeasurable())
    GTEST_SKIP() << "memory is not measured under a sanitizer or on Windows";
  const std::string body = "[\"" + std::string((15u << 20) - 4, 'x') + "\"]";
  const std::string_view first = std::string_view(body).substr(0, 1u << 20);
  const std::string_view rest = std::string_view(body).substr(first.size());
  resetPeakMemory();
  const size_t before = peakMemoryKib();
  std::vector<std::thread> clients;
  std::atomic<int> answered{0};
  for (int i = 0; i < 60; ++i) {
    clients.emplace_back([&, i] {
      HttpConnection c(port_);
      const std::string path = i % 2 == 0 ? "/x" : "/api/call/ListTasks";
      c.Send(makeRequest("POST", path,
                         {{"Host", host()},
                          {"Content-Type", "application/json"},
                          {"Content-Length", std::to_string(body.size())}},
                         first));
      c.SetReadTimeout(10s);
      auto res = c.ReadResponse();
      if (res && res->status == (i % 2 == 0 ? 404 : 401)) answered++;
      // The rest of the body, after the answer: the server drops it unread, then ends the
      // connection (a send cut short by that end is no fault).
      c.Send(rest);
      EXPECT_TRUE(c.PeerClosed());
    });
  }
  for (auto& t : clients) t.join();
  EXPECT_EQ(answered.load(), 60);
  const size_t grown = peakMemoryKib() - before;
  RecordProperty("peak_growth_kib", int(grown));
  EXPECT_LT(grown, 100u * 1024) << "KiB";
}

class SmallBodyBudgetTest : public BridgeTest {
  BridgeOptions options() override {
    BridgeOptions o;
    o.maxBodiesInAll = 1u << 20;
    return o;
  }

 protected:
  std::string CallHead(size_t length) {
    return makeRequest("POST", "/api/call/Echo",
                       {{"Host", host()},
                        {"X-Velmorin-Token", kToken},
                        {"Content-Type", "application/json"},
                        {"Content-Length", std::to_string(length)}});
  }
};

std::string jsonText(size_t size) { return "[\"" + std::string(size - 4, 'x') + "\"]"; }

TEST_F(SmallBodyBudgetTest, BodiesBeingReadShareTheBudget) {
  const std::string body = jsonText(600u << 10);
  // One body half sent holds its declared 600 KiB of the 1 MiB.
  HttpConnection first(port_);
  ASSERT_TRUE(first.Send(CallHead(body.size()) + body.substr(0, 1000)));
  // The server takes connections in the order they came and reads a head that is there at
  // once; the pause is only a margin.
  std::this_thread::sleep_for(200ms);
  // A second does not fit beside it: 503 at once, its body unread.
  HttpConnection second(port_);
  ASSERT_TRUE(second.Send(CallHead(body.size()) + body.substr(0, 1000)));
  second.SetReadTimeout(10s);
  auto refused = second.ReadResponse();
  ASSERT_TRUE(refused.has_value());
  EXPECT_EQ(refused->status, 503);
  // The first ends; its share comes back, and the same body then fits.
  ASSERT_TRUE(first.Send(body.substr(1000)));
  auto done = first.ReadResponse();
  ASSERT_TRUE(done.has_value());
  EXPECT_EQ(done->status, 200);
  auto again = Call("Echo", body);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->status, 200);
  // A body bigger than the whole budget never fits.
  auto tooBig = Call("Echo", jsonText(2u << 20));
  ASSERT_TRUE(tooBig.has_value());
  EXPECT_EQ(tooBig->status, 503);
}

// A body sent in chunks declares no length: it is counted as it grows.
TEST_F(SmallBodyBudgetTest, AChunkedBodyIsCountedAsItArrives) {
  for (auto [size, status] : {std::pair{size_t{100} << 10, 200}, std::pair{size_t{3} << 20, 503}}) {
    const std::string body = jsonText(size);
    std::string chunked;
    for (size_t at = 0; at < body.size(); at += 64u << 10) {
      auto part = body.substr(at, 64u << 10);
      std::ostringstream n;
      n << std::hex << part.size();
      chunked += n.str() + "\r\n" + part + "\r\n";
    }
    HttpConnection c(port_);
    c.Send(makeRequest("POST", "/api/call/Echo",
                       {{"Host", host()},
                        {"X-Velmorin-Token", kToken},
                        {"Content-Type", "application/json"},
                        {"Transfer-Encoding", "chunked"}},
                       chunked + "0\r\n\r\n"));
    auto res = c.ReadResponse();
    ASSERT_TRUE(res.has_value()) << size;
    EXPECT_EQ(res->status, status) << size;
  }
}

class FewConnectionsTest : public BridgeTest {
  BridgeOptions options() override {
    BridgeOptions o;
    o.maxWaitingHeads = 4;
    o.maxConnections = 6;
    return o;
  }
};

// True when the server ended `c` within a few seconds; false when it still holds it
// after `wait`.
bool endedByServer(HttpConnection& c, std::chrono::milliseconds wait) {
  c.SetReadTimeout(wait);
  return c.PeerClosed();
}

TEST_F(FewConnectionsTest, ConnectionsWithoutAHeadGiveWayOldestFirst) {
  std::vector<std::unique_ptr<HttpConnection>> idle;
  for (int i = 0; i < 6; ++i) idle.push_back(std::make_unique<HttpConnection>(port_));
  // The call is the seventh connection without a head when it comes in.
  auto res = Call("Echo", "[1]");
  ASSERT_TRUE(res.has_value());
  EXPECT_EQ(res->status, 200);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(endedByServer(*idle[i], 5s)) << i;
  for (int i = 3; i < 6; ++i) EXPECT_FALSE(endedByServer(*idle[i], 300ms)) << i;
}

TEST_F(FewConnectionsTest, AnEventStreamGivesWayLast) {
  std::vector<std::unique_ptr<HttpConnection>> streams;
  for (int i = 0; i < 5; ++i) streams.push_back(Subscribe());
  HttpConnection idle(port_);
  // Six open: the call takes the place of the connection without a head.
  auto res = Call("Echo", "[1]");
  ASSERT_TRUE(res.has_value());
  EXPECT_EQ(res->status, 200);
  EXPECT_TRUE(endedByServer(idle, 5s));
  EXPECT_EQ(server_->events().SubscriberCount(), 5u);
  // With six streams open, a new connection takes the oldest stream's place.
  streams.push_back(Subscribe());
  res = Call("Echo", "[2]");
  ASSERT_TRUE(res.has_value());
  EXPECT_EQ(res->status, 200);
  server_->events().Emit("task:status", "{}");
  streams[0]->SetReadTimeout(5s);
  for (auto data = streams[0]->NextEventData(); data; data = streams[0]->NextEventData()) {
  }
  EXPECT_TRUE(streams[0]->PeerClosed());
  for (size_t i = 1; i < streams.size(); ++i) {
    streams[i]->SetReadTimeout(5s);
    auto data = streams[i]->NextEventData();
    ASSERT_TRUE(data.has_value()) << i;
    if (data->find("bridge:stream") != std::string::npos) data = streams[i]->NextEventData();
    ASSERT_TRUE(data.has_value()) << i;
    EXPECT_NE(data->find("task:status"), std::string::npos) << i;
  }
  EXPECT_EQ(server_->events().SubscriberCount(), 5u);
}

#ifdef __linux__
size_t openDescriptors() {
  size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
    ++n;
  return n;
}

// Puts this process's descriptor limit back as it was.
class DescriptorLimitGuard {
 public:
  DescriptorLimitGuard() { getrlimit(RLIMIT_NOFILE, &saved_); }
  ~DescriptorLimitGuard() { setrlimit(RLIMIT_NOFILE, &saved_); }
  const rlimit& saved() const { return saved_; }

 private:
  rlimit saved_{};
};

// A local process opens 2,000 connections and sends nothing, against a server whose
// process may hold 1,024 descriptors: the server keeps 64 of them, and the page's call
// still answers at once. The connections come from a child process, so that this one's
// descriptors are the server's.
TEST_F(BridgeTest, TwoThousandIdleConnectionsTakeNoMoreThanTheirShare) {
  constexpr int kIdle = 2000;
  DescriptorLimitGuard limit;
  if (limit.saved().rlim_max < kIdle + 100) GTEST_SKIP() << "hard limit " << limit.saved().rlim_max;
  rlimit lowered = limit.saved();
  lowered.rlim_cur = 1024;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);

  // Counted before the pipes, of which this process keeps two ends.
  const long before = long(openDescriptors()) + 2;
  int ready[2], release[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(release), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Only plain system calls from here: the parent has threads.
    close(ready[0]);
    close(release[1]);
    rlimit room = limit.saved();
    room.rlim_cur = room.rlim_max;
    setrlimit(RLIMIT_NOFILE, &room);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(static_cast<uint16_t>(port_));
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int opened = 0;
    for (; opened < kIdle; ++opened) {
      int fd = socket(AF_INET, SOCK_STREAM, 0);
      if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) break;
    }
    char all = opened == kIdle ? 1 : 0;
    [[maybe_unused]] auto w = write(ready[1], &all, 1);
    [[maybe_unused]] auto r = read(release[0], &all, 1);  // until the test lets go
    _exit(0);
  }
  close(ready[1]);
  close(release[0]);
  char all = 0;
  ASSERT_EQ(read(ready[0], &all, 1), 1);
  EXPECT_EQ(all, 1) << "the child could not open every connection";

  auto [res, took] = timedCall(port_, host(), 1000ms);
  ASSERT_TRUE(res.has_value()) << "no answer within 1 s";
  EXPECT_EQ(res->status, 200);
  const long held = long(openDescriptors()) - before;
  RecordProperty("descriptors_held", int(held));
  EXPECT_LE(held, 64 + 2) << "descriptors beside the " << before << " before";

  close(release[1]);
  close(ready[0]);
  waitpid(child, nullptr, 0);
}
#endif

}  // namespace
}  // namespace velmorin::bridge::testing
