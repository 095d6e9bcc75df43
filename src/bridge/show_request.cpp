/*
 * Sends one POST over loopback and returns the status of the answer. Connect, write and read form
 * a chain in which each handler starts the next step, or records its error in `failed` and starts
 * nothing more.
 */
#include "bridge/show_request.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address_v4.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>

#include "bridge/bridge_guard.hpp"

namespace velmorin::bridge {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using boost::system::error_code;

Result<int> requestShow(int port, std::string_view token, std::chrono::milliseconds timeout) {
  net::io_context io;
  beast::tcp_stream stream(io);
  beast::flat_buffer buffer;
  http::request<http::string_body> request{http::verb::post, "/api/shell/show", 11};
  request.set(http::field::host, "127.0.0.1:" + std::to_string(port));
  request.set(beast::string_view(kTokenHeader.data(), kTokenHeader.size()),
              beast::string_view(token.data(), token.size()));
  request.set(http::field::content_type, "application/json");
  request.body() = "[]";
  // Must follow the body, since it derives Content-Length from it.
  request.prepare_payload();
  http::response<http::string_body> answer;

  // Asynchronous steps on a private loop, so that one deadline bounds them all.
  error_code failed;
  // Moved on before each operation starts, so a deadline that passes during the read is reported
  // as "read the answer: " and the reason.
  const char* step = "connect";
  // Set once and not renewed, so the later steps share what is left of the time.
  stream.expires_after(timeout);
  stream.async_connect(
      net::ip::tcp::endpoint(net::ip::address_v4::loopback(), static_cast<unsigned short>(port)),
      [&](error_code ec) {
        if (ec) return void(failed = ec);
        step = "send";
        http::async_write(stream, request, [&](error_code sent, size_t) {
          if (sent) return void(failed = sent);
          step = "read the answer";
          http::async_read(stream, buffer, answer, [&](error_code read, size_t) { failed = read; });
        });
      });
  // Returns once no handler is pending; the handlers hold references to these locals, so it must
  // finish before they go.
  io.run();
  if (failed) return fail(std::string(step) + ": " + failed.message());
  // Any HTTP status counts as success here, so callers must check the number.
  return static_cast<int>(answer.result_int());
}

}  // namespace velmorin::bridge
