#include "bridge/bridge_server.hpp"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>

#include "bridge/bridge_guard.hpp"
#include "bridge/folder_listing.hpp"

namespace velmorin::bridge {

namespace {

using httplib::Request;
using httplib::Response;

// Calls, event streams and a browser's parallel page requests each hold a worker while
// they last.
constexpr size_t kWorkers = 16;

// The HTTP library compresses a body of a type it deems compressible for any client that
// accepts it, Brotli at its slowest setting: a quarter of a second for a long task list, a
// second for the page's script, and nothing gained on loopback. Answers therefore carry
// their charset, a type the library leaves alone, and page files go out through a content
// provider, which it never compresses. (Answers cannot take that road: a provider stops
// writing once the server is stopping, and the answer to a quit would be cut off.)
constexpr std::string_view kJson = "application/json; charset=utf-8";

void answerJson(Response& res, int status, std::string body) {
  res.status = status;
  res.set_header("Cache-Control", "no-store");
  res.set_content(std::move(body), std::string(kJson));
}

// `data` lives as long as the program (the embedded page files).
void sendPageFile(Response& res, std::string_view type, std::string_view data) {
  if (data.empty()) return res.set_content(std::string(), std::string(type));
  res.set_content_provider(data.size(), std::string(type),
                           [data](size_t offset, size_t length, httplib::DataSink& sink) {
                             return sink.write(data.data() + offset,
                                               std::min(length, data.size() - offset));
                           });
}

void answerError(Response& res, int status, std::string_view text) {
  answerJson(res, status, "{\"error\":" + encodeJson(nlohmann::json(text)) + "}");
}

std::string_view reasonFor(int status) {
  switch (status) {
    case 400: return "bad request";
    case 401: return "unauthorized";
    case 403: return "forbidden";
    case 404: return "not found";
    case 413: return "request body too large";
    case 415: return "content type must be application/json";
    default: return "request failed";
  }
}

}  // namespace

struct BridgeServer::Impl {
  Impl(CallTarget& t, BridgeOptions o) : target(t), options(std::move(o)), hub(options.events) {}

  CallTarget& target;
  BridgeOptions options;
  EventHub hub;
  httplib::Server server;
  std::thread loop;
  std::atomic<int> port{0};
  std::atomic<bool> loopEnded{false};

  httplib::Server::HandlerResponse guard(const Request& req, Response& res);
  // A POST handler that gets the body read up to the size limit.
  using BodyHandler = void (Impl::*)(const Request&, const std::string& body, Response&);
  void post(const std::string& pattern, BodyHandler handler);
  void call(const Request& req, const std::string& body, Response& res);
  void events(Response& res);
  void listFolder(const Request& req, const std::string& body, Response& res);
  void show(const Request& req, const std::string& body, Response& res);
  void page(const Request& req, Response& res);
  void routes();
};

httplib::Server::HandlerResponse BridgeServer::Impl::guard(const Request& req, Response& res) {
  int status = guardStatus(req, {port.load(), options.token, options.maxBody});
  if (status == 0) return httplib::Server::HandlerResponse::Unhandled;
  answerError(res, status, reasonFor(status));
  // The body of a refused request is never read, so the connection cannot carry another.
  if (carriesBody(req)) res.set_header("Connection", "close");
  return httplib::Server::HandlerResponse::Handled;
}

void BridgeServer::Impl::post(const std::string& pattern, BodyHandler handler) {
  server.Post(pattern, [this, handler](const Request& req, Response& res,
                                       const httplib::ContentReader& read) {
    // A body sent in chunks has no length to check up front, so the limit holds here too.
    std::string body;
    bool tooLarge = false;
    bool complete = read([&](const char* data, size_t n) {
      tooLarge = body.size() + n > options.maxBody;
      if (!tooLarge) body.append(data, n);
      return !tooLarge;
    });
    if (tooLarge || !complete) {
      int status = tooLarge ? 413 : 400;
      answerError(res, status, reasonFor(status));
      res.set_header("Connection", "close");
      return;
    }
    (this->*handler)(req, body, res);
  });
}

void BridgeServer::Impl::call(const Request& req, const std::string& body, Response& res) {
  const std::string method = req.matches[1];
  auto args = nlohmann::json::parse(body, nullptr, false);
  if (args.is_discarded() || !args.is_array()) {
    return answerError(res, 400, "arguments must be a JSON array");
  }
  CallReply reply;
  try {
    reply = target.Call(method, args);
  } catch (const std::exception&) {
    // A method must not throw; the page still gets an answer and the bridge goes on.
    return answerError(res, 500, "internal error");
  }
  switch (reply.kind) {
    case CallReply::Kind::Result:
      return answerJson(res, 200, "{\"result\":" + reply.text + "}");
    case CallReply::Kind::Rejected: return answerError(res, 422, reply.text);
    case CallReply::Kind::BadArguments: return answerError(res, 400, reply.text);
    case CallReply::Kind::UnknownMethod: return answerError(res, 404, "unknown method");
  }
}

void BridgeServer::Impl::events(Response& res) {
  auto sub = hub.Subscribe();
  res.set_header("Cache-Control", "no-store");
  auto heartbeat = options.heartbeat;
  res.set_chunked_content_provider(
      "text/event-stream",
      [sub, heartbeat](size_t, httplib::DataSink& sink) {
        std::string message;
        switch (sub->NextMessage(message, heartbeat)) {
          case Subscriber::Next::Message: return sink.write(message.data(), message.size());
          case Subscriber::Next::Idle: return sink.write(": \n\n", 4);
          case Subscriber::Next::Closed: break;
        }
        sink.done();
        return true;
      },
      [this, sub](bool) { hub.Unsubscribe(sub); });
}

void BridgeServer::Impl::listFolder(const Request&, const std::string& body, Response& res) {
  auto doc = nlohmann::json::parse(body, nullptr, false);
  if (!doc.is_object() || !doc.contains("path") || !doc["path"].is_string()) {
    return answerError(res, 400, R"(want {"path": "..."})");
  }
  auto path = doc["path"].get<std::string>();
  auto listing = bridge::listFolder(path.empty() ? options.homeDir : path);
  if (!listing) return answerError(res, 422, listing.error().message());
  nlohmann::json out = {
      {"path", listing->path}, {"dirs", listing->dirs}, {"files", listing->files}};
  answerJson(res, 200, encodeJson(out));
}

void BridgeServer::Impl::show(const Request&, const std::string& body, Response& res) {
  if (!nlohmann::json::parse(body, nullptr, false).is_array()) return answerError(res, 400, "arguments must be a JSON array");
  if (options.onShow) options.onShow();
  answerJson(res, 200, R"({"result":null})");
}

void BridgeServer::Impl::page(const Request& req, Response& res) {
  if (req.path == "/api" || req.path.starts_with("/api/")) return answerError(res, 404, "not found");
  if (req.path == "/" && req.has_param("token")) {
    if (!sameToken(req.get_param_value("token"), options.token)) {
      return answerError(res, 401, reasonFor(401));
    }
    res.set_header("Set-Cookie", std::string(kTokenCookie) + "=" + options.token +
                                     "; HttpOnly; SameSite=Strict; Path=/");
    res.set_header("Cache-Control", "no-store");
    res.set_redirect("/", 303);
    return;
  }
  std::string_view path = req.path == "/" ? "index.html" : std::string_view(req.path).substr(1);
  const PageFile* file = findPageFile(options.pages, path);
  if (!file) return answerError(res, 404, reasonFor(404));
  if (path == "index.html") res.set_header("Cache-Control", "no-store");
  sendPageFile(res, contentTypeFor(path), file->data);
}

void BridgeServer::Impl::routes() {
  server.new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
  server.set_tcp_nodelay(true);
  // One request per connection: a refused request's body is never read, and on a kept
  // connection it would be taken for the next request. Loopback connections are cheap,
  // and the event stream is one long response anyway.
  server.set_keep_alive_max_count(1);
  server.set_write_timeout(options.writeTimeout);
  // Bodies read by the library itself (a POST to no route) are bounded as well.
  server.set_payload_max_length(options.maxBody);
  server.set_default_headers({{"X-Content-Type-Options", "nosniff"}});
  server.set_pre_routing_handler([this](const Request& req, Response& res) { return guard(req, res); });
  // A client that waits for "100 Continue" learns of a refusal before it sends the body.
  server.set_expect_100_continue_handler([this](const Request& req, Response& res) {
    return guard(req, res) == httplib::Server::HandlerResponse::Handled ? res.status : 100;
  });
  server.set_error_handler([](const Request&, Response& res) {
    if (res.body.empty()) answerError(res, res.status, reasonFor(res.status));
  });
  post(R"(/api/call/([A-Za-z0-9_]+))", &Impl::call);
  server.Get("/api/events", [this](const Request&, Response& r) { events(r); });
  if (options.folderListing) post("/api/fs/list", &Impl::listFolder);
  server.Get("/api/shell/info", [this](const Request&, Response& r) {
    answerJson(r, 200, encodeJson(nlohmann::json{{"mode", options.mode}}));
  });
  post("/api/shell/show", &Impl::show);
  server.Get(R"(/.*)", [this](const Request& q, Response& r) { page(q, r); });
}

BridgeServer::BridgeServer(CallTarget& target, BridgeOptions options)
    : impl_(std::make_unique<Impl>(target, std::move(options))) {
  impl_->routes();
}

BridgeServer::~BridgeServer() { Stop(); }

Result<int> BridgeServer::Start() {
  auto& s = impl_->server;
  int want = impl_->options.port;
  int port = want == 0 ? s.bind_to_any_port("127.0.0.1") : (s.bind_to_port("127.0.0.1", want) ? want : -1);
  if (port <= 0) return fail("listen on 127.0.0.1:" + std::to_string(want) + ": cannot bind");
  impl_->port.store(port);
  impl_->loop = std::thread([&s, &ended = impl_->loopEnded] {
    s.listen_after_bind();
    ended.store(true);
  });
  // stop() only takes effect once the accept loop runs; wait for it so that a Stop right
  // after Start cannot be missed.
  while (!s.is_running() && !impl_->loopEnded.load()) std::this_thread::yield();
  return port;
}

void BridgeServer::Stop() {
  impl_->hub.Close();
  if (impl_->loop.joinable()) {
    impl_->server.stop();
    impl_->loop.join();
  }
}

EventHub& BridgeServer::events() { return impl_->hub; }

int BridgeServer::port() const { return impl_->port.load(); }

}  // namespace velmorin::bridge
