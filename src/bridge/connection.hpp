#pragma once
// One client connection of the bridge, served on the server's thread from accept to close:
// the request head within its deadline, the guard and the route, the body (only for an
// authenticated route that takes one, within its own deadline and the server's budget for
// bodies), then one answer; or, for GET /api/events, the event stream for as long as the
// page stays. A request refused from its head is answered without its body being read.
// Blocking work (page calls, folder listings, the second-instance handler) goes to the
// worker pool; the connection holds no thread while it waits, nor while it streams.
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/serializer.hpp>
#include <boost/beast/http/string_body.hpp>

#include "bridge/answers.hpp"
#include "bridge/body_budget.hpp"
#include "bridge/bridge_server.hpp"
#include "bridge/routes.hpp"
#include "bridge/worker_pool.hpp"

namespace velmorin::bridge {

class Connection;

// What every connection of one server shares. Lives as long as the server; `open`,
// `waitingHeads` and `bodies` are touched on the server's thread only (or after it has
// ended).
struct ServerParts {
  boost::asio::io_context& io;
  CallTarget& target;
  const BridgeOptions& options;
  EventHub& hub;
  WorkerPool& pool;
  BodyBudget bodies;
  int port = 0;
  // The connections whose socket is open, oldest first (by the order they came in).
  std::map<uint64_t, Connection*> open;
  uint64_t nextId = 0;
  // How many of them have not yet sent their whole request head.
  size_t waitingHeads = 0;
};

class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(boost::asio::ip::tcp::socket socket, ServerParts& parts);
  ~Connection();

  enum class Phase { Head, Body, Working, Answering, Streaming, Closing };

  void Start();
  // The server is stopping: a request still being read is dropped; answers being made or
  // sent, and event streams, end by themselves.
  void Stop();
  // Closes the connection at once to make room for a newer one: its socket is closed and
  // it no longer counts among the open ones when this returns.
  void Evict();
  Phase phase() const { return phase_; }

 private:
  using Clock = std::chrono::steady_clock;

  void setPhase(Phase phase);
  void readHead();
  void onHead(boost::system::error_code ec);
  void readBody();
  void readMore();
  void onBody(boost::system::error_code ec);
  // Gives back what the body counted against the server's budget, and its memory.
  void dropBody();
  void route();
  void page(std::string_view path);
  // Runs `job` on a worker, then sends what it made.
  void work(std::function<Answer()> job);
  void send(Answer answer);
  void finish(bool sent);
  void drain();
  void close();
  void forget();

  void openStream();
  void watch();
  void pump();
  void writeChunk();
  void onWritten(boost::system::error_code ec);
  void arm(Clock::time_point at);
  void endStream();

  ServerParts& parts_;
  boost::beast::tcp_stream stream_;
  boost::beast::flat_buffer buffer_;
  std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> parser_;
  Answer answer_;
  Phase phase_ = Phase::Head;
  uint64_t id_ = 0;
  bool listed_ = false;  // in parts_.open
  Route route_ = Route::NotFound;
  size_t counted_ = 0;  // bytes of the body counted against parts_.bodies

  // The event stream.
  std::shared_ptr<Subscriber> subscriber_;
  std::unique_ptr<boost::beast::http::response<boost::beast::http::empty_body>> streamHead_;
  std::unique_ptr<boost::beast::http::response_serializer<boost::beast::http::empty_body>>
      streamSerializer_;
  boost::asio::steady_timer timer_;
  std::string out_;  // the chunk being written
  bool writing_ = false;
  Clock::time_point lastWrite_;
  std::array<char, 512> watched_{};
  std::vector<char> drained_;
};

}  // namespace velmorin::bridge
