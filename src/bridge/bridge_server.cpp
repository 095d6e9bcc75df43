#include "bridge/bridge_server.hpp"

#include <atomic>
#include <future>
#include <optional>
#include <thread>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/ip/address_v4.hpp>
#include <boost/asio/post.hpp>

#include "bridge/connection.hpp"
#include "bridge/listener_options.hpp"

namespace velmorin::bridge {

namespace net = boost::asio;
using boost::system::error_code;
using net::ip::tcp;

namespace {
// How long Stop waits for the last answers and stream endings to be written.
constexpr auto kStopGrace = std::chrono::seconds(2);
// A failed accept (no descriptors left, say) is tried again after this pause, not at once.
constexpr auto kAcceptRetry = std::chrono::milliseconds(100);
}  // namespace

// Members are destroyed in reverse order: the io context, which may still hold the last
// connections, goes before the parts those connections use.
struct BridgeServer::Impl {
  Impl(CallTarget& target, BridgeOptions o)
      : options(std::move(o)),
        hub(options.events),
        pool(options.workers),
        parts{.io = io,
              .target = target,
              .options = options,
              .hub = hub,
              .pool = pool,
              .bodies = BodyBudget(options.maxBodiesInAll),
              .port = 0,
              .open = {},
              .nextId = 0,
              .waitingHeads = 0},
        acceptor(io),
        acceptRetry(io) {}

  void accept();
  bool makeRoom();
  bool closeOldest(Connection::Phase phase);
  void stopOnLoop();

  BridgeOptions options;
  EventHub hub;
  WorkerPool pool;
  ServerParts parts;  // refers to io before it is made: only the address is taken
  net::io_context io{1};
  tcp::acceptor acceptor;
  net::steady_timer acceptRetry;
  std::optional<net::executor_work_guard<net::io_context::executor_type>> work;
  std::thread loop;
  std::promise<void> loopEnded;
  std::atomic<int> port{0};
  bool stopped = false;
};

void BridgeServer::Impl::accept() {
  acceptor.async_accept(io, [this](error_code ec, tcp::socket socket) {
    if (ec == net::error::operation_aborted || !acceptor.is_open()) return;
    if (ec) {
      acceptRetry.expires_after(kAcceptRetry);
      acceptRetry.async_wait([this](error_code waited) {
        if (!waited) accept();
      });
      return;
    }
    if (makeRoom()) {
      std::make_shared<Connection>(std::move(socket), parts)->Start();
    } else {
      socket.close(ec);
    }
    accept();
  });
}

// Makes room for a connection that has just come in, within both limits. Idle connections
// give way, the oldest first: one already answered that only waits for its client to stop
// sending, then one that has not sent its whole request head, then an event stream (its
// page reconnects). A connection reading a body, working on a call or sending its answer
// is never closed for a newer one; when every connection is doing so, the newcomer is
// turned away (false).
bool BridgeServer::Impl::makeRoom() {
  using Phase = Connection::Phase;
  while (parts.waitingHeads >= options.maxWaitingHeads) {
    if (!closeOldest(Phase::Head)) return false;
  }
  while (parts.open.size() >= options.maxConnections) {
    if (!closeOldest(Phase::Closing) && !closeOldest(Phase::Head) &&
        !closeOldest(Phase::Streaming)) {
      return false;
    }
  }
  return true;
}

bool BridgeServer::Impl::closeOldest(Connection::Phase phase) {
  Connection* oldest = nullptr;
  for (const auto& [id, c] : parts.open) {
    if (c->phase() == phase) {
      oldest = c;
      break;
    }
  }
  if (!oldest) return false;
  oldest->Evict();  // leaves parts.open
  return true;
}

void BridgeServer::Impl::stopOnLoop() {
  error_code ec;
  acceptor.close(ec);
  acceptRetry.cancel();
  std::vector<std::shared_ptr<Connection>> open;
  for (const auto& [id, c] : parts.open) {
    if (auto alive = c->weak_from_this().lock()) open.push_back(std::move(alive));
  }
  for (auto& c : open) c->Stop();
}

BridgeServer::BridgeServer(CallTarget& target, BridgeOptions options)
    : impl_(std::make_unique<Impl>(target, std::move(options))) {}

BridgeServer::~BridgeServer() { Stop(); }

Result<int> BridgeServer::Start() {
  auto& s = *impl_;
  const int want = s.options.port;
  const tcp::endpoint at(net::ip::address_v4::loopback(), static_cast<unsigned short>(want));
  error_code ec;
  s.acceptor.open(at.protocol(), ec);
  if (!ec) setListenerOptions(s.acceptor, ec);
  if (!ec) s.acceptor.bind(at, ec);
  if (!ec) s.acceptor.listen(net::socket_base::max_listen_connections, ec);
  if (ec) {
    error_code ignored;
    s.acceptor.close(ignored);
    return fail("listen on 127.0.0.1:" + std::to_string(want) + ": " + ec.message());
  }
  const int port = s.acceptor.local_endpoint(ec).port();
  s.port.store(port);
  s.parts.port = port;
  s.work.emplace(s.io.get_executor());
  s.accept();
  s.loop = std::thread([&s] {
    s.io.run();
    s.loopEnded.set_value();
  });
  return port;
}

void BridgeServer::Stop() {
  auto& s = *impl_;
  s.hub.Close();
  if (s.stopped || !s.loop.joinable()) return;
  s.stopped = true;
  net::post(s.io, [&s] { s.stopOnLoop(); });
  // Calls in progress finish and hand their answers to the loop, which sends them.
  s.pool.Stop();
  s.work.reset();
  if (s.loopEnded.get_future().wait_for(kStopGrace) == std::future_status::timeout) s.io.stop();
  s.loop.join();
}

EventHub& BridgeServer::events() { return impl_->hub; }

int BridgeServer::port() const { return impl_->port.load(); }

}  // namespace velmorin::bridge
