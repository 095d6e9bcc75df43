/*
 * Runs a blocking HTTP exchange over one loopback TCP connection. Bytes go from the socket through
 * fill() into buf_, and the line, chunk and body readers take them off its front, so what one read
 * leaves over starts the next. NextEventData adds a second stage that gathers decoded chunks in
 * events_ until a message is complete; ReadHead must come first, to take the headers off buf_.
 * Socket errors and timeouts come back as false or nullopt.
 */
#include "http_client.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address_v4.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>

namespace velmorin::bridge::testing {

namespace {

std::string lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
}  // namespace

std::string HttpResponse::header(std::string_view name) const {
  // Stored names are in lower case, so the asked name is lowered too. A missing header and one
  // with an empty value both give "".
  auto it = headers.find(lower(std::string(name)));
  return it == headers.end() ? std::string() : it->second;
}

namespace net = boost::asio;

struct HttpConnection::Socket {
  net::io_context io;
  net::ip::tcp::socket socket{io};
};

HttpConnection::HttpConnection(int port, int receiveBuffer) : socket_(std::make_unique<Socket>()) {
  boost::system::error_code ec;
  auto& s = socket_->socket;
  s.open(net::ip::tcp::v4(), ec);
  // The buffer size is set before connect because TCP agrees its window scale during the
  // handshake. After a failed step the later ones are skipped.
  if (!ec && receiveBuffer > 0)
    s.set_option(net::socket_base::receive_buffer_size(receiveBuffer), ec);
  if (!ec) {
    s.connect({net::ip::address_v4::loopback(), static_cast<unsigned short>(port)}, ec);
  }
  connected_ = !ec;
}

HttpConnection::~HttpConnection() = default;

bool HttpConnection::Send(std::string_view bytes) {
  if (!connected_) return false;
  boost::system::error_code ec;
  // The server may answer and close before it has read a body it refused.
  net::write(socket_->socket, net::buffer(bytes.data(), bytes.size()), ec);
  return !ec;
}

bool HttpConnection::fill() {
  if (!connected_) return false;
  char tmp[65536];
  std::optional<boost::system::error_code> result;
  size_t n = 0;
  socket_->socket.async_read_some(net::buffer(tmp), [&](boost::system::error_code ec, size_t got) {
    result = ec;
    n = got;
  });
  auto& io = socket_->io;
  // A context that ran out of work stays stopped, and run_for would then return at once.
  io.restart();
  io.run_for(std::chrono::milliseconds(readTimeoutMs_));
  if (!result) {
    // No answer in time: the read is withdrawn, and the connection stays usable.
    socket_->socket.cancel();
    // The handler writes to tmp, result and n in this stack frame, so it must have run before fill
    // returns. Data that arrived just before the cancel is still kept.
    io.restart();
    io.run();
    if (!result || *result == net::error::operation_aborted) return false;
  }
  // An error other than a withdrawn read counts as closed. A timeout leaves closed_ as it was,
  // which lets PeerClosed tell the two apart.
  if (*result || n == 0) {
    closed_ = true;
    return false;
  }
  buf_.append(tmp, n);
  return true;
}

std::optional<std::string> HttpConnection::readLine() {
  for (;;) {
    auto pos = buf_.find("\r\n");
    if (pos != std::string::npos) {
      std::string line = buf_.substr(0, pos);
      buf_.erase(0, pos + 2);
      return line;
    }
    if (!fill()) return std::nullopt;
  }
}

std::optional<HttpResponse> HttpConnection::ReadHead() {
  auto status = readLine();
  // "HTTP/1.1 200" has 12 characters; the code is the three from index 9.
  if (!status || status->size() < 12) return std::nullopt;
  HttpResponse r;
  r.status = std::atoi(status->substr(9, 3).c_str());
  for (;;) {
    auto line = readLine();
    if (!line) return std::nullopt;
    if (line->empty()) break;
    auto colon = line->find(':');
    if (colon == std::string::npos) continue;
    auto value = line->substr(colon + 1);
    value.erase(0, value.find_first_not_of(' '));
    r.headers.emplace(lower(line->substr(0, colon)), value);
  }
  return r;
}

std::optional<std::string> HttpConnection::readChunk() {
  auto sizeLine = readLine();
  if (!sizeLine) return std::nullopt;
  size_t size = std::strtoul(sizeLine->c_str(), nullptr, 16);
  // The two extra bytes are the CRLF after the data: a size line of "5" waits for 7 bytes and
  // returns 5.
  while (buf_.size() < size + 2) {
    if (!fill()) return std::nullopt;
  }
  std::string chunk = buf_.substr(0, size);
  buf_.erase(0, size + 2);
  return chunk;
}

std::optional<HttpResponse> HttpConnection::ReadResponse() {
  auto r = ReadHead();
  if (!r) return std::nullopt;
  if (lower(r->header("transfer-encoding")) == "chunked") {
    for (;;) {
      auto chunk = readChunk();
      if (!chunk) return std::nullopt;
      if (chunk->empty()) break;
      r->body += *chunk;
    }
    readLine();  // the blank line after the last chunk
  } else if (r->has("content-length")) {
    size_t n = std::strtoul(r->header("content-length").c_str(), nullptr, 10);
    while (buf_.size() < n) {
      if (!fill()) return std::nullopt;
    }
    r->body = buf_.substr(0, n);
    buf_.erase(0, n);
  } else {
    while (fill()) {
    }
    r->body = std::move(buf_);
    buf_.clear();
  }
  return r;
}

// A message may span chunks and a chunk may hold several messages, so the split is made on events_
// and not per chunk. A read timeout also sets ended_, after which later calls give only what is
// already complete.
std::optional<std::string> HttpConnection::NextEventData() {
  for (;;) {
    auto end = events_.find("\n\n");
    if (end != std::string::npos) {
      std::string message = events_.substr(0, end);
      events_.erase(0, end + 2);
      if (message.starts_with("data: ")) return message.substr(6);
      continue;  // a comment (heartbeat)
    }
    if (ended_) return std::nullopt;
    auto chunk = readChunk();
    if (!chunk || chunk->empty()) {
      ended_ = true;
      continue;
    }
    events_ += *chunk;
  }
}

bool HttpConnection::PeerClosed() {
  while (fill()) {
  }
  return closed_;
}

std::string makeRequest(std::string_view method, std::string_view target,
                        const std::vector<std::pair<std::string, std::string>>& headers,
                        std::string_view body) {
  std::string out = std::string(method) + " " + std::string(target) + " HTTP/1.1\r\n";
  bool framed = false;
  for (const auto& [name, value] : headers) {
    out += name + ": " + value + "\r\n";
    auto n = lower(name);
    framed = framed || n == "content-length" || n == "transfer-encoding";
  }
  // An empty POST still gets "Content-Length: 0", while a GET without a body gets no length.
  if (!framed && (method == "POST" || !body.empty())) {
    out += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  }
  out += "\r\n";
  out += body;
  return out;
}

std::optional<HttpResponse> roundTrip(int port, const std::string& request) {
  HttpConnection c(port);
  // The result is ignored because an answer may be waiting even when the send failed.
  c.Send(request);
  return c.ReadResponse();
}

}  // namespace velmorin::bridge::testing
