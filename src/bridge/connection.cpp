#include "bridge/connection.hpp"

#include <cstdint>
#include <exception>
#include <limits>

#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/http/chunk_encode.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>
#include <nlohmann/json.hpp>

#include "bridge/bridge_guard.hpp"
#include "bridge/folder_listing.hpp"
#include "bridge/json_depth.hpp"

namespace velmorin::bridge {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using boost::system::error_code;

namespace {

// Request heads are small; a browser's cookies for 127.0.0.1 may still add some.
constexpr uint32_t kHeaderLimit = 64 * 1024;
// After refusing a request whose body it has not read, the connection reads and drops
// what the client still sends this long, so that closing with unread data (a reset on
// most systems) cannot destroy the answer before the client has read it.
constexpr auto kDrainTime = std::chrono::seconds(2);

constexpr std::string_view kTooDeep = "JSON nested deeper than 64 levels";
constexpr std::string_view kNotArray = "arguments must be a JSON array";

std::string_view view(beast::string_view s) { return {s.data(), s.size()}; }

bool dropped(const error_code& ec) {
  return ec == beast::error::timeout || ec == net::error::operation_aborted ||
         ec == http::error::end_of_stream || ec == net::error::eof ||
         ec == net::error::connection_reset || ec == http::error::partial_message;
}

// The bodies are taken by value, so that each is freed as soon as its answer is made.

Answer callMethod(CallTarget& target, const std::string& method, std::string body) {
  if (!nestsWithin(body)) return errorAnswer(400, kTooDeep);
  auto args = nlohmann::json::parse(body, nullptr, false);
  if (args.is_discarded() || !args.is_array()) return errorAnswer(400, kNotArray);
  try {
    return callAnswer(target.Call(method, args));
  } catch (const std::exception&) {
    // A method must not throw; the page still gets an answer and the bridge goes on.
    return errorAnswer(500, "internal error");
  }
}

Answer listFolderAnswer(const BridgeOptions& options, std::string body) {
  if (!nestsWithin(body)) return errorAnswer(400, kTooDeep);
  auto doc = nlohmann::json::parse(body, nullptr, false);
  if (!doc.is_object() || !doc.contains("path") || !doc["path"].is_string()) {
    return errorAnswer(400, R"(want {"path": "..."})");
  }
  auto path = doc["path"].get<std::string>();
  auto listing = listFolder(path.empty() ? options.homeDir : path);
  if (!listing) return errorAnswer(422, listing.error().message());
  nlohmann::json out = {
      {"path", listing->path}, {"dirs", listing->dirs}, {"files", listing->files}};
  return jsonAnswer(200, encodeJson(out));
}

// {"stream": id, "taskId": id or ""}: the stream's file events are now those of that task.
Answer watchAnswer(EventHub& hub, const std::string& body) {
  if (!nestsWithin(body)) return errorAnswer(400, kTooDeep);
  auto doc = nlohmann::json::parse(body, nullptr, false);
  auto text = [&doc](const char* name) -> const nlohmann::json* {
    if (!doc.is_object()) return nullptr;
    auto it = doc.find(name);
    return it != doc.end() && it->is_string() ? &*it : nullptr;
  };
  const auto* stream = text("stream");
  const auto* task = text("taskId");
  if (!stream || !task) return errorAnswer(400, R"(want {"stream": "...", "taskId": "..."})");
  if (!hub.Watch(stream->get_ref<const std::string&>(), task->get_ref<const std::string&>())) {
    return errorAnswer(404, "unknown stream");
  }
  return noContent();
}

Answer showAnswer(const BridgeOptions& options, std::string body) {
  if (!nestsWithin(body)) return errorAnswer(400, kTooDeep);
  if (!nlohmann::json::parse(body, nullptr, false).is_array()) return errorAnswer(400, kNotArray);
  if (options.onShow) options.onShow();
  return jsonAnswer(200, R"({"result":null})");
}

}  // namespace

Connection::Connection(net::ip::tcp::socket socket, ServerParts& parts)
    : parts_(parts), stream_(std::move(socket)), timer_(parts.io) {}

Connection::~Connection() {
  forget();
  dropBody();
}

void Connection::Start() {
  id_ = parts_.nextId++;
  parts_.open[id_] = this;
  listed_ = true;
  if (phase_ == Phase::Head) parts_.waitingHeads++;
  error_code ec;
  stream_.socket().set_option(net::ip::tcp::no_delay(true), ec);
  readHead();
}

void Connection::Stop() {
  if (phase_ == Phase::Head || phase_ == Phase::Body || phase_ == Phase::Closing) close();
}

void Connection::Evict() {
  if (phase_ == Phase::Streaming) return endStream();
  close();
}

void Connection::setPhase(Phase phase) {
  if (listed_ && (phase_ == Phase::Head) != (phase == Phase::Head)) {
    if (phase == Phase::Head) {
      parts_.waitingHeads++;
    } else {
      parts_.waitingHeads--;
    }
  }
  phase_ = phase;
}

// Called once the socket is closed: the connection no longer counts among the open ones.
void Connection::forget() {
  if (!listed_) return;
  listed_ = false;
  parts_.open.erase(id_);
  if (phase_ == Phase::Head) parts_.waitingHeads--;
}

void Connection::readHead() {
  setPhase(Phase::Head);
  parser_.emplace();
  parser_->header_limit(kHeaderLimit);
  // The size limit is the guard's to judge from the head; it holds again while the body
  // is read. (No limit at all, boost::none, refuses every body in Boost 1.74.)
  parser_->body_limit(std::numeric_limits<std::uint64_t>::max());
  stream_.expires_after(parts_.options.headerTimeout);
  http::async_read_header(stream_, buffer_, *parser_,
                          [self = shared_from_this()](error_code ec, size_t) { self->onHead(ec); });
}

void Connection::onHead(error_code ec) {
  if (ec) {
    if (dropped(ec)) return close();
    return send(refusal(400));
  }
  const auto& head = parser_->get();
  int status = guardStatus(head, {parts_.port, parts_.options.token, parts_.options.maxBody});
  if (status != 0) return send(refusal(status));
  route_ = routeFor(head.method(), requestPath(view(head.target())), parts_.options.folderListing);
  // Whatever body comes with a request that needs none stays unread: its answer goes out
  // at once, and the connection ends after it.
  if (!readsBody(route_) || parser_->is_done()) return route();
  // A declared length is counted in full before the first byte is read (the body reserves
  // it as it starts).
  if (auto length = parser_->content_length()) {
    if (!parts_.bodies.Take(static_cast<size_t>(*length))) return send(refusal(503));
    counted_ = static_cast<size_t>(*length);
  }
  // A client that waits for "100 Continue" sends its body only once told.
  if (beast::iequals(head[http::field::expect], "100-continue")) {
    static const std::string kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
    stream_.expires_after(parts_.options.bodyTimeout);
    return net::async_write(stream_, net::buffer(kContinue),
                            [self = shared_from_this()](error_code written, size_t) {
                              if (written) return self->close();
                              self->readBody();
                            });
  }
  readBody();
}

// The body is read piece by piece, so that one sent in chunks, whose length nobody
// declared, is counted against the budget as it grows.
void Connection::readBody() {
  setPhase(Phase::Body);
  parser_->body_limit(parts_.options.maxBody);
  parser_->eager(true);
  stream_.expires_after(parts_.options.bodyTimeout);
  readMore();
}

void Connection::readMore() {
  http::async_read_some(stream_, buffer_, *parser_,
                        [self = shared_from_this()](error_code ec, size_t) { self->onBody(ec); });
}

void Connection::onBody(error_code ec) {
  if (ec == http::error::body_limit) return send(refusal(413));
  if (ec) {
    if (dropped(ec)) return close();
    return send(refusal(400));
  }
  const size_t holds = parser_->get().body().capacity();
  if (holds > counted_) {
    if (!parts_.bodies.Take(holds - counted_)) return send(refusal(503));
    counted_ = holds;
  }
  if (!parser_->is_done()) return readMore();
  route();
}

void Connection::dropBody() {
  parts_.bodies.Give(counted_);
  counted_ = 0;
  if (parser_) std::string().swap(parser_->get().body());
}

void Connection::route() {
  auto& request = parser_->get();
  const auto path = requestPath(view(request.target()));
  ServerParts* parts = &parts_;
  switch (route_) {
    case Route::Call:
      return work([parts, method = std::string(callMethodName(path)),
                   body = std::move(request.body())]() mutable {
        return callMethod(parts->target, method, std::move(body));
      });
    case Route::Events:
      return openStream();
    // Only the hub's lock is taken: answered here, on the server's thread.
    case Route::Watch:
      return send(watchAnswer(parts_.hub, request.body()));
    case Route::FolderList:
      return work([parts, body = std::move(request.body())]() mutable {
        return listFolderAnswer(parts->options, std::move(body));
      });
    case Route::ShellInfo:
      return send(jsonAnswer(200, encodeJson(nlohmann::json{{"mode", parts_.options.mode}})));
    case Route::Show:
      return work([parts, body = std::move(request.body())]() mutable {
        return showAnswer(parts->options, std::move(body));
      });
    case Route::Page:
      return page(path);
    case Route::NotFound:
      break;
  }
  send(refusal(404));
}

void Connection::page(std::string_view path) {
  // The page files hold no secret: they are served without the token, whatever the
  // address says (the page reads ?token= itself).
  if (!path.starts_with('/') || isApiPath(path)) return send(refusal(404));
  std::string_view name = path == "/" ? "index.html" : path.substr(1);
  const PageFile* file = findPageFile(parts_.options.pages, name);
  if (!file) return send(refusal(404));
  send(pageAnswer(*file));
}

void Connection::work(std::function<Answer()> job) {
  setPhase(Phase::Working);
  stream_.expires_never();
  auto& io = parts_.io;
  bool posted = parts_.pool.Post([self = shared_from_this(), job = std::move(job), &io]() mutable {
    Answer answer = job();
    // The connection goes back to the server's thread, and only lives on there.
    net::post(io, [self = std::move(self), answer = std::move(answer)]() mutable {
      self->send(std::move(answer));
    });
  });
  if (!posted) send(errorAnswer(503, "the program is ending"));
}

void Connection::send(Answer answer) {
  // The answer is made: whatever the body still held is given back.
  dropBody();
  setPhase(Phase::Answering);
  answer_ = std::move(answer);
  stream_.expires_after(parts_.options.writeTimeout);
  http::async_write(stream_, answer_,
                    [self = shared_from_this()](error_code ec, size_t) { self->finish(!ec); });
}

void Connection::finish(bool sent) {
  setPhase(Phase::Closing);
  error_code ec;
  stream_.socket().shutdown(net::ip::tcp::socket::shutdown_send, ec);
  if (!sent || !parser_ || parser_->is_done()) return close();
  drained_.resize(16 * 1024);
  stream_.expires_after(kDrainTime);
  drain();
}

void Connection::drain() {
  stream_.async_read_some(net::buffer(drained_),
                          [self = shared_from_this()](error_code ec, size_t) {
                            if (ec) return self->close();
                            self->drain();
                          });
}

void Connection::close() {
  setPhase(Phase::Closing);
  stream_.close();
  forget();
}

// The event stream: a chunked response, one chunk per message. Events wake the
// connection through the subscriber; a timer ends a batch window or sends the heartbeat.

void Connection::openStream() {
  setPhase(Phase::Streaming);
  stream_.expires_never();
  subscriber_ = parts_.hub.Subscribe();
  // Whatever the page sends now is only watched for the connection's end.
  watch();

  streamHead_ = std::make_unique<http::response<http::empty_body>>(http::status::ok, 11);
  streamHead_->set(http::field::content_type, "text/event-stream");
  streamHead_->set(http::field::cache_control, "no-store");
  streamHead_->set("X-Content-Type-Options", "nosniff");
  streamHead_->chunked(true);
  streamSerializer_ = std::make_unique<http::response_serializer<http::empty_body>>(*streamHead_);
  writing_ = true;
  lastWrite_ = Clock::now();
  stream_.expires_after(parts_.options.writeTimeout);
  // The first message names the stream, so that its page can say which task it watches.
  out_ = R"(data: [["bridge:stream",{"id":)";
  out_ += encodeJson(nlohmann::json(subscriber_->id()));
  out_ += "}]]\n\n";
  http::async_write_header(stream_, *streamSerializer_,
                           [self = shared_from_this()](error_code ec, size_t) {
                             if (ec) return self->onWritten(ec);
                             self->writeChunk();
                           });

  std::weak_ptr<Connection> weak = weak_from_this();
  auto& io = parts_.io;
  subscriber_->SetWaker([weak, &io] {
    net::post(io, [weak] {
      if (auto self = weak.lock()) self->pump();
    });
  });
}

void Connection::watch() {
  stream_.async_read_some(net::buffer(watched_),
                          [self = shared_from_this()](error_code ec, size_t) {
                            if (ec) return self->endStream();
                            self->watch();
                          });
}

void Connection::pump() {
  if (phase_ != Phase::Streaming || writing_) return;
  const auto now = Clock::now();
  Clock::time_point until;
  out_.clear();
  switch (subscriber_->TakeMessage(out_, now, &until)) {
    case Subscriber::Next::Message:
      return writeChunk();
    case Subscriber::Next::Wait:
      return arm(until);
    case Subscriber::Next::Idle:
      if (now - lastWrite_ < parts_.options.heartbeat)
        return arm(lastWrite_ + parts_.options.heartbeat);
      // A comment: the page ignores it, and a page that went away is found.
      out_ = ": \n\n";
      return writeChunk();
    case Subscriber::Next::Closed:
      break;
  }
  writing_ = true;
  timer_.cancel();
  stream_.expires_after(parts_.options.writeTimeout);
  net::async_write(stream_, http::make_chunk_last(),
                   [self = shared_from_this()](error_code, size_t) { self->endStream(); });
}

void Connection::writeChunk() {
  writing_ = true;
  lastWrite_ = Clock::now();
  stream_.expires_after(parts_.options.writeTimeout);
  net::async_write(stream_, http::make_chunk(net::buffer(out_)),
                   [self = shared_from_this()](error_code ec, size_t) { self->onWritten(ec); });
}

void Connection::onWritten(error_code ec) {
  writing_ = false;
  if (ec) return endStream();
  pump();
}

void Connection::arm(Clock::time_point at) {
  timer_.expires_at(at);
  timer_.async_wait([self = shared_from_this()](error_code ec) {
    if (!ec) self->pump();
  });
}

void Connection::endStream() {
  if (phase_ != Phase::Streaming) return;
  setPhase(Phase::Closing);
  timer_.cancel();
  subscriber_->SetWaker(nullptr);
  parts_.hub.Unsubscribe(subscriber_);
  error_code ec;
  stream_.socket().shutdown(net::ip::tcp::socket::shutdown_send, ec);
  stream_.close();
  forget();
}

}  // namespace velmorin::bridge
