#pragma once
// A small HTTP/1.1 client for tests and benchmarks that talk to a server on 127.0.0.1.
// Each call blocks until it is done and never longer than the patience it is given: a
// request is one exchange on a connection of its own; a Stream hands over the body of a
// long answer (an event stream) piece by piece as it arrives, and any thread can close it.
// Built on Boost.Beast; its asynchronous operations run on an io_context of the caller's
// own thread, which is what gives every step a deadline.
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address_v4.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/buffer_body.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmorin::testing::http {

namespace asio = boost::asio;
namespace beast = boost::beast;
using Verb = beast::http::verb;
using Headers = std::vector<std::pair<std::string, std::string>>;

struct Response {
  int status = 0;  // 0: no answer (no connection, a broken answer, or time ran out)
  std::string body;
};

namespace detail {

// Runs the operations started on `ioc` until all have finished.
inline void finish(asio::io_context& ioc) {
  ioc.restart();
  ioc.run();
}

inline beast::error_code connect(asio::io_context& ioc, beast::tcp_stream& stream, int port) {
  beast::error_code ec;
  const asio::ip::tcp::endpoint to(asio::ip::address_v4::loopback(),
                                   static_cast<unsigned short>(port));
  stream.async_connect(to, [&](beast::error_code e) { ec = e; });
  finish(ioc);
  return ec;
}

inline beast::error_code send(asio::io_context& ioc, beast::tcp_stream& stream, Verb verb, int port,
                              std::string_view target, const Headers& headers, std::string body,
                              std::string_view contentType) {
  beast::http::request<beast::http::string_body> req(
      verb, beast::string_view(target.data(), target.size()), 11);
  req.set(beast::http::field::host, "127.0.0.1:" + std::to_string(port));
  for (const auto& [name, value] : headers) req.set(name, value);
  if (!contentType.empty()) {
    req.set(beast::http::field::content_type,
            beast::string_view(contentType.data(), contentType.size()));
  }
  req.body() = std::move(body);
  req.prepare_payload();
  beast::error_code ec;
  beast::http::async_write(stream, req, [&](beast::error_code e, std::size_t) { ec = e; });
  finish(ioc);
  return ec;
}

}  // namespace detail

// Sends one request to 127.0.0.1:`port` and reads the whole answer, all within `patience`;
// the connection is closed afterwards.
inline Response request(Verb verb, int port, std::string_view target, const Headers& headers,
                        std::string body = {}, std::string_view contentType = {},
                        std::chrono::milliseconds patience = std::chrono::seconds(60)) {
  asio::io_context ioc;
  beast::tcp_stream stream(ioc);
  stream.expires_after(patience);  // one deadline for the whole exchange
  if (detail::connect(ioc, stream, port) ||
      detail::send(ioc, stream, verb, port, target, headers, std::move(body), contentType)) {
    return {};
  }
  beast::flat_buffer buffer;
  beast::http::response_parser<beast::http::string_body> parser;
  parser.body_limit((std::numeric_limits<std::uint64_t>::max)());
  beast::error_code ec;
  beast::http::async_read(stream, buffer, parser,
                          [&](beast::error_code e, std::size_t) { ec = e; });
  detail::finish(ioc);
  if (ec) return {};
  return {static_cast<int>(parser.get().result_int()), std::move(parser.get().body())};
}

// A GET whose answer's body is read as it arrives. open() and read() run on one thread, the
// reader's; close() may come from any thread, at any time, and ends whichever of the two
// is running or comes next at once.
class Stream {
 public:
  Stream(int port, std::string target, Headers headers)
      : port_(port), target_(std::move(target)), headers_(std::move(headers)) {
    parser_.body_limit((std::numeric_limits<std::uint64_t>::max)());
  }
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;

  // Connects, sends the request and reads the answer's head, within `patience`. Returns its
  // status; 0 when no head came, or close() came first.
  int open(std::chrono::milliseconds patience) {
    stream_.expires_after(patience);
    if (detail::connect(ioc_, stream_, port_) ||
        detail::send(ioc_, stream_, Verb::get, port_, target_, headers_, {}, {})) {
      return 0;
    }
    beast::error_code ec;
    beast::http::async_read_header(stream_, buffer_, parser_,
                                   [&](beast::error_code e, std::size_t) { ec = e; });
    detail::finish(ioc_);
    return ec ? 0 : static_cast<int>(parser_.get().result_int());
  }

  // Hands each piece of the body to `onData` as soon as it has arrived, until the body ends,
  // the connection breaks, no byte came for `patience`, `onData` returns false or close()
  // is called. A piece may end anywhere, even inside a line.
  void read(const std::function<bool(std::string_view)>& onData,
            std::chrono::milliseconds patience) {
    char piece[16 * 1024];
    while (!parser_.is_done()) {
      auto& body = parser_.get().body();
      body.data = piece;
      body.size = sizeof piece;
      stream_.expires_after(patience);
      beast::error_code ec;
      // read_some, not read: a read returns only once the piece is full or the body ends.
      beast::http::async_read_some(stream_, buffer_, parser_,
                                   [&](beast::error_code e, std::size_t) { ec = e; });
      detail::finish(ioc_);
      if (ec == beast::http::error::need_buffer) ec = {};
      const std::size_t got = sizeof piece - parser_.get().body().size;
      if (got > 0 && !onData(std::string_view(piece, got))) return;
      if (ec) return;
    }
  }

  // Closes the connection from any thread; the reader's open() or read() returns promptly.
  void close() {
    asio::post(ioc_, [this] { stream_.close(); });
  }

 private:
  int port_;
  std::string target_;
  Headers headers_;
  asio::io_context ioc_;  // before stream_, which is destroyed first
  beast::tcp_stream stream_{ioc_};
  beast::flat_buffer buffer_;
  beast::http::response_parser<beast::http::buffer_body> parser_;
};

}  // namespace velmorin::testing::http
