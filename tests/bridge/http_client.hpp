#pragma once
// A raw HTTP/1.1 client for the bridge tests: every header is the test's own choice (Host,
// Origin, none at all), and the event stream can be read message by message, or left
// unread to play a page that stopped reading.
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmorin::bridge::testing {

struct HttpResponse {
  int status = 0;
  std::multimap<std::string, std::string> headers;  // names in lower case
  std::string body;
  bool has(std::string_view name) const { return headers.count(std::string(name)) > 0; }
  std::string header(std::string_view name) const;
};

class HttpConnection {
 public:
  // Connects to 127.0.0.1:port; a small receive buffer makes a non-reading client stall
  // its server sooner.
  explicit HttpConnection(int port, int receiveBuffer = 0);
  ~HttpConnection();
  HttpConnection(const HttpConnection&) = delete;
  HttpConnection& operator=(const HttpConnection&) = delete;

  bool Send(std::string_view bytes);
  // How long a read waits for the server before it gives up (30 s unless set): a guard
  // against a hung test, or the bound a test sets on an answer.
  void SetReadTimeout(std::chrono::milliseconds timeout) { readTimeoutMs_ = int(timeout.count()); }
  // One whole response (Content-Length, chunked, or up to the end of the connection).
  std::optional<HttpResponse> ReadResponse();
  // The status line and headers only; the body is then read with NextEventData.
  std::optional<HttpResponse> ReadHead();
  // The data of the next event-stream message (comments skipped); nullopt when the
  // stream or the connection ended.
  std::optional<std::string> NextEventData();
  // True when the server closed the connection (nothing more to read).
  bool PeerClosed();

 private:
  bool fill();
  std::optional<std::string> readLine();
  std::optional<std::string> readChunk();  // one chunk of a chunked body; "" at its end

  struct Socket;  // Asio's, behind this header
  std::unique_ptr<Socket> socket_;
  bool connected_ = false;
  int readTimeoutMs_ = 30000;
  std::string buf_;
  std::string events_;  // decoded event-stream bytes not yet consumed
  bool ended_ = false;
  bool closed_ = false;
};

// A request: `headers` are written as given, in order, then the body with its length
// unless a header already says how the body travels.
std::string makeRequest(std::string_view method, std::string_view target,
                        const std::vector<std::pair<std::string, std::string>>& headers,
                        std::string_view body = {});

// One request on a fresh connection.
std::optional<HttpResponse> roundTrip(int port, const std::string& request);

}  // namespace velmorin::bridge::testing
