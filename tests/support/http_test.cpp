// The test client against a loopback server that says exactly what each test scripts, byte
// for byte: what a request sends, when an answer counts as none, and an event stream read
// message by message and closed while the server still holds it open.
#include "support/http.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace velmorin::testing::http {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// One connection on a loopback port, played by `script` on a thread of its own with the
// connected socket. The port refuses connections once the server is gone.
class ScriptedServer {
 public:
  // Binds and listens before the thread starts, so a client may connect as soon as the constructor
  // returns, even if accept4 has not been reached yet.
  explicit ScriptedServer(std::function<void(int)> script) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays 0, which asks the system for a free one; getsockname then writes the chosen
    // port into the same struct.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&addr), len) != 0 ||
        ::listen(listener_, 1) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
      ADD_FAILURE() << "no loopback port";
      return;
    }
    port_ = ntohs(addr.sin_port);
    // The thread holds `this`, so the object must stay where it was built. It accepts one client
    // only, and the connection closes when the script returns.
    thread_ = std::thread([this, script = std::move(script)] {
      const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) return;
      script(fd);
      ::close(fd);
    });
  }
  // The order matters: the listener is closed only after the join, while no thread can still use
  // it. The join also waits for a running script, so a script that waits for the client to leave
  // needs the client gone first. Tests therefore declare their Stream after the server, which
  // destroys it earlier.
  ~ScriptedServer() {
    ::shutdown(listener_, SHUT_RDWR);  // wakes an accept that never got its client
    if (thread_.joinable()) thread_.join();
    ::close(listener_);
  }
  int port() const { return port_; }

 private:
  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
};

// Reads one request: its head and as many body bytes as its Content-Length announces.
std::string readRequest(int fd) {
  std::string got;
  char c[4096];
  size_t headEnd = std::string::npos, want = 0;
  // Until the head is complete the first test alone keeps the loop going. After that the total is
  // head, 4 bytes of blank line and body: for "[1,2]" it reads until headEnd + 4 + 5 bytes are
  // there. Without a Content-Length, `want` stays 0 and the head is enough.
  while (headEnd == std::string::npos || got.size() < headEnd + 4 + want) {
    const ssize_t n = ::read(fd, c, sizeof c);
    // On an early close or an error the caller gets whatever had arrived.
    if (n <= 0) break;
    got.append(c, static_cast<size_t>(n));
    // Searches all the text so far, not just the new bytes, so a blank line split between two
    // reads is still found.
    if (headEnd == std::string::npos && (headEnd = got.find("\r\n\r\n")) != std::string::npos) {
      // A match past the head would be body text and is ignored. 16 is the length of
      // "Content-Length: ", and stoul stops at the line's '\r'.
      const size_t at = got.find("Content-Length: ");
      if (at != std::string::npos && at < headEnd) want = std::stoul(got.substr(at + 16));
    }
  }
  return got;
}

// Loops because the socket may take only part of the text at once. MSG_NOSIGNAL turns a client
// that has left into an error return, where SIGPIPE would end the test program.
void send(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
    if (n <= 0) return;
    text.remove_prefix(static_cast<size_t>(n));
  }
}

// Blocks until the client has closed its end.
void awaitClose(int fd) {
  char c;
  while (::read(fd, &c, 1) > 0) {
  }
}

// One piece of a chunked body: size in hex, data, line end. The 17 bytes of `data: [["a",1]]` with
// its two newlines go out after "11\r\n". Empty data would give the zero chunk that ends the body.
std::string chunk(std::string_view data) {
  char size[16];
  std::snprintf(size, sizeof size, "%zx\r\n", data.size());
  return size + std::string(data) + "\r\n";
}

TEST(Request, SendsTheHeadersAndBodyAndReturnsTheAnswer) {
  // Declared before the server, whose thread uses it by reference until the destructor has joined.
  // The later get() hands the text over to the test's thread.
  std::promise<std::string> request;
  ScriptedServer server([&](int fd) {
    request.set_value(readRequest(fd));
    send(fd, "HTTP/1.1 201 Created\r\nContent-Length: 5\r\n\r\nhello");
  });
  // Qualified because the local promise `request` hides the function of that name.
  auto res = http::request(Verb::post, server.port(), "/api/call/Ping",
                           {{"X-Velmorin-Token", "abc123"}}, "[1,2]", "application/json");
  EXPECT_EQ(res.status, 201);
  EXPECT_EQ(res.body, "hello");
  const std::string sent = request.get_future().get();
  EXPECT_TRUE(sent.starts_with("POST /api/call/Ping HTTP/1.1\r\n")) << sent;
  // The line ends on both sides make each match a whole header line, not part of a longer one.
  for (const char* line : {"\r\nX-Velmorin-Token: abc123\r\n",
                           "\r\nContent-Type: application/json\r\n", "\r\nContent-Length: 5\r\n"}) {
    EXPECT_NE(sent.find(line), std::string::npos) << line << " missing from\n" << sent;
  }
  EXPECT_EQ(sent.find("Cookie"), std::string::npos) << sent;
  EXPECT_TRUE(sent.ends_with("\r\n\r\n[1,2]")) << sent;
}

struct NoAnswerCase {
  const char* name;
  std::function<void(int)> script;  // empty: nobody listens
};
// GoogleTest finds this by argument type and prints the case's name in its messages instead of the
// object's raw bytes.
void PrintTo(const NoAnswerCase& c, std::ostream* os) { *os << c.name; }

class NoAnswer : public ::testing::TestWithParam<NoAnswerCase> {};

TEST_P(NoAnswer, IsStatusZeroWithinThePatience) {
  const auto& c = GetParam();
  int port;
  {
    // Borrows a free port and gives it up at the end of the block, so the case without a script
    // connects to a port that was just released and is refused.
    ScriptedServer probe([](int) {});
    port = probe.port();
  }
  std::optional<ScriptedServer> server;
  if (c.script) {
    server.emplace(c.script);
    port = server->port();
  }
  const auto start = Clock::now();
  // Only the silent server uses up the 500 ms; the other cases fail as soon as the client sees the
  // refusal or the bad answer. The 5 s below leaves room for a slow machine.
  auto res = http::request(Verb::get, port, "/", {}, {}, {}, 500ms);
  EXPECT_EQ(res.status, 0);
  EXPECT_LT(Clock::now() - start, 5s);
}

INSTANTIATE_TEST_SUITE_P(
    Servers, NoAnswer,
    ::testing::Values(NoAnswerCase{"nobody_listens", {}},
                      NoAnswerCase{"silent_server",
                                   [](int fd) {
                                     readRequest(fd);
                                     // Ends when request() returns and its connection closes,
                                     // which lets the server's destructor join.
                                     awaitClose(fd);
                                   }},
                      NoAnswerCase{"body_cut_off",
                                   [](int fd) {
                                     readRequest(fd);
                                     // 4 of the 10 announced bytes, then the script returns and
                                     // the connection closes. The 200 has been read by then, yet a
                                     // partial body must still count as no answer.
                                     send(fd, "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhalf");
                                   }},
                      NoAnswerCase{"not_http",
                                   [](int fd) {
                                     readRequest(fd);
                                     send(fd, "SSH-2.0-something\r\n\r\n");
                                   }}),
    [](const auto& info) { return info.param.name; });

// Pieces as the reader got them, for the test's thread to wait on.
class Received {
 public:
  // Called on the reader's thread. The result is what Stream::read takes as "go on", so this never
  // stops the reading.
  bool add(std::string_view piece) {
    std::lock_guard lock(mu_);
    text_ += piece;
    cv_.notify_all();
    return true;
  }
  // Looks through everything gathered so far, so a message split over several pieces, or one that
  // came before the call, is found. False after 10 s.
  bool waitFor(std::string_view text) {
    std::unique_lock lock(mu_);
    return cv_.wait_for(lock, 10s, [&] { return text_.find(text) != std::string::npos; });
  }
  std::string text() {
    std::lock_guard lock(mu_);
    return text_;
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::string text_;
};

TEST(Stream, HandsOverEachMessageAsItArrivesAndClosesAtOnce) {
  std::promise<std::string> request;
  std::promise<void> firstSeen;
  ScriptedServer server([&](int fd) {
    request.set_value(readRequest(fd));
    send(fd,
         "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n"
         "Transfer-Encoding: chunked\r\n\r\n");
    send(fd, chunk("data: [[\"a\",1]]\n\n"));
    // The second message only once the reader has the first: a reader that waited for
    // more bytes before handing any over would never see either.
    if (firstSeen.get_future().wait_for(10s) != std::future_status::ready) return;
    send(fd, chunk("data: [[\"b\",2]]\n\n"));
    // No zero chunk was sent, so the body never ends by itself and only close() can finish the
    // read.
    awaitClose(fd);  // the stream stays open until the client goes
  });

  Stream stream(server.port(), "/api/events", {{"X-Velmorin-Token", "abc123"}});
  Received got;
  std::promise<int> status;
  std::promise<void> ended;
  std::thread reader([&] {
    const int s = stream.open(10s);
    status.set_value(s);
    // The 30 s patience is far above the limits checked below, so a prompt end can't be a timeout.
    if (s == 200) stream.read([&](std::string_view piece) { return got.add(piece); }, 30s);
    ended.set_value();
  });
  ASSERT_EQ(status.get_future().get(), 200);
  const bool first = got.waitFor("data: [[\"a\",1]]\n\n");
  // Set whether or not the message came, so that the server's script does not sit out its own
  // wait; the result is checked only afterwards.
  firstSeen.set_value();
  EXPECT_TRUE(first) << got.text();
  EXPECT_TRUE(got.waitFor("data: [[\"b\",2]]\n\n")) << got.text();

  const auto start = Clock::now();
  stream.close();
  auto done = ended.get_future();
  EXPECT_EQ(done.wait_for(5s), std::future_status::ready);
  reader.join();
  EXPECT_LT(Clock::now() - start, 1s);
  // Exact text: the chunk sizes are stripped, and nothing is lost or handed over twice. The reader
  // has been joined, so no more can arrive.
  EXPECT_EQ(got.text(), "data: [[\"a\",1]]\n\ndata: [[\"b\",2]]\n\n");
  const std::string sent = request.get_future().get();
  EXPECT_TRUE(sent.starts_with("GET /api/events HTTP/1.1\r\n")) << sent;
  EXPECT_NE(sent.find("\r\nX-Velmorin-Token: abc123\r\n"), std::string::npos) << sent;
}

TEST(Stream, CloseEndsAnOpenStillWaitingForTheHead) {
  ScriptedServer server([](int fd) {
    readRequest(fd);
    awaitClose(fd);
  });
  Stream stream(server.port(), "/api/events", {});
  std::promise<int> status;
  std::thread reader([&] { status.set_value(stream.open(30s)); });
  // Gives open() time to connect and send, so that close() meets it waiting for the head. Its own
  // patience is 30 s, so ending within 1 s is close()'s doing.
  std::this_thread::sleep_for(100ms);  // the request is out, no head comes
  const auto start = Clock::now();
  stream.close();
  auto opened = status.get_future();
  EXPECT_EQ(opened.wait_for(5s), std::future_status::ready);
  reader.join();
  EXPECT_EQ(opened.get(), 0);
  EXPECT_LT(Clock::now() - start, 1s);
}

TEST(Stream, EndsWithTheBody) {
  ScriptedServer server([](int fd) {
    readRequest(fd);
    send(fd, "HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\n\r\nnot");
    // Keeps the connection open after the full body, so read() has to stop because the 3 announced
    // bytes are in, not because the server hung up.
    awaitClose(fd);
  });
  Stream stream(server.port(), "/missing", {});
  // A 404 is an answer like any other: open() returns its status, and the body can still be read.
  ASSERT_EQ(stream.open(10s), 404);
  std::string body;
  stream.read(
      [&](std::string_view piece) {
        body += piece;
        return true;
      },
      30s);
  EXPECT_EQ(body, "not");
}

}  // namespace
}  // namespace velmorin::testing::http
