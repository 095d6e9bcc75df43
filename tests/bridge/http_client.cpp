#include "http_client.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace velmorin::bridge::testing {

namespace {

std::string lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
}  // namespace

std::string HttpResponse::header(std::string_view name) const {
  auto it = headers.find(lower(std::string(name)));
  return it == headers.end() ? std::string() : it->second;
}

HttpConnection::HttpConnection(int port, int receiveBuffer) {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (receiveBuffer > 0) setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

HttpConnection::~HttpConnection() {
  if (fd_ >= 0) ::close(fd_);
}

bool HttpConnection::Send(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    // The server may answer and close before it has read a body it refused.
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

bool HttpConnection::fill() {
  if (fd_ < 0) return false;
  pollfd p{fd_, POLLIN, 0};
  if (::poll(&p, 1, readTimeoutMs_) <= 0) return false;
  char tmp[65536];
  ssize_t n = ::recv(fd_, tmp, sizeof tmp, 0);
  if (n <= 0) {
    closed_ = true;
    return false;
  }
  buf_.append(tmp, static_cast<size_t>(n));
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
  if (!framed && (method == "POST" || !body.empty())) {
    out += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  }
  out += "\r\n";
  out += body;
  return out;
}

std::optional<HttpResponse> roundTrip(int port, const std::string& request) {
  HttpConnection c(port);
  c.Send(request);
  return c.ReadResponse();
}

}  // namespace velmorin::bridge::testing
