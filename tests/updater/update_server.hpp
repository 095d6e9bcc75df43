#pragma once
// A stand-in update server on 127.0.0.1, over HTTP or HTTPS: any path can be given a status
// and a body, a redirect, or a body that breaks off half way; a path never given answers
// 404. Answers can be changed while it runs. Connections are served on a thread of the
// server's own; destroying the server closes them all.
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <utility>

namespace velmorin::updater::testing {

class UpdateServer {
 public:
  // The certificate chain and private key of an HTTPS server, as PEM files.
  struct Tls {
    std::filesystem::path certificate;
    std::filesystem::path key;
  };

  // Listens on a free loopback port, over HTTPS when `tls` is given. Throws when the
  // port or the certificate cannot be had (a test fixture, not the product).
  explicit UpdateServer(const std::optional<Tls>& tls = std::nullopt) {
    if (tls) {
      tls_.emplace(boost::asio::ssl::context::tls_server);
      tls_->use_certificate_chain_file(tls->certificate.string());
      tls_->use_private_key_file(tls->key.string(), boost::asio::ssl::context::pem);
    }
    acceptor_.open(boost::asio::ip::tcp::v4());
    acceptor_.set_option(boost::asio::socket_base::reuse_address(true));
    acceptor_.bind({boost::asio::ip::address_v4::loopback(), 0});
    acceptor_.listen();
    port_ = acceptor_.local_endpoint().port();
    accept();
    thread_ = std::thread([this] { ioc_.run(); });
  }
  ~UpdateServer() {
    ioc_.stop();
    thread_.join();
  }
  UpdateServer(const UpdateServer&) = delete;
  UpdateServer& operator=(const UpdateServer&) = delete;

  std::string baseUrl(const std::string& scheme = "http") const {
    return scheme + "://127.0.0.1:" + std::to_string(port_);
  }

  void serve(const std::string& path, int status, std::string body) {
    std::lock_guard lock(mu_);
    answers_[path] = {status, std::move(body), false, {}};
  }
  void redirect(const std::string& path, std::string location) {
    std::lock_guard lock(mu_);
    answers_[path] = {302, {}, false, std::move(location)};
  }
  // Announces the whole body's length, sends its first half and closes the connection.
  void serveBrokenOff(const std::string& path, std::string body) {
    std::lock_guard lock(mu_);
    answers_[path] = {200, std::move(body), true, {}};
  }

 private:
  struct Answer {
    int status = 404;
    std::string body;
    bool breakOff = false;
    std::string location;
  };
  using Socket = boost::asio::ip::tcp::socket;
  using TlsSocket = boost::asio::ssl::stream<Socket>;

  Answer lookup(std::string_view target) {
    const std::string path(target.substr(0, target.find('?')));
    std::lock_guard lock(mu_);
    auto it = answers_.find(path);
    return it == answers_.end() ? Answer{} : it->second;
  }

  // One connection: requests read and answered in turn until the client closes it, an
  // answer breaks off, or the server ends. Lives as long as an operation of its is pending.
  template <class Stream>
  class Connection : public std::enable_shared_from_this<Connection<Stream>> {
   public:
    template <class... Args>
    Connection(UpdateServer& server, Args&&... args)
        : server_(server), stream_(std::forward<Args>(args)...) {}

    void start() {
      if constexpr (std::is_same_v<Stream, TlsSocket>) {
        stream_.async_handshake(boost::asio::ssl::stream_base::server,
                                [self = this->shared_from_this()](boost::beast::error_code ec) {
                                  if (!ec) self->read();
                                });
      } else {
        read();
      }
    }

   private:
    void read() {
      request_ = {};
      boost::beast::http::async_read(
          stream_, buffer_, request_,
          [self = this->shared_from_this()](boost::beast::error_code ec, std::size_t) {
            if (!ec) self->answer();
          });
    }

    void answer() {
      namespace http = boost::beast::http;
      const auto target = request_.target();
      Answer a = server_.lookup(std::string_view(target.data(), target.size()));
      response_ = {};
      response_.version(11);
      response_.result(static_cast<unsigned>(a.status));
      response_.keep_alive(request_.keep_alive() && !a.breakOff);
      if (!a.location.empty()) response_.set(http::field::location, a.location);
      response_.set(http::field::content_type, "application/octet-stream");
      response_.content_length(a.body.size());
      // The length announced is the whole body's; a broken-off answer then sends half.
      if (a.breakOff) a.body.resize(a.body.size() / 2);
      response_.body() = std::move(a.body);
      http::async_write(
          stream_, response_,
          [self = this->shared_from_this()](boost::beast::error_code ec, std::size_t) {
            if (!ec && self->response_.keep_alive()) self->read();
            // Otherwise the last owner goes and the connection closes with it.
          });
    }

    UpdateServer& server_;
    Stream stream_;
    boost::beast::flat_buffer buffer_;
    boost::beast::http::request<boost::beast::http::string_body> request_;
    boost::beast::http::response<boost::beast::http::string_body> response_;
  };

  void accept() {
    acceptor_.async_accept([this](boost::beast::error_code ec, Socket socket) {
      if (ec) return;
      if (tls_) {
        std::make_shared<Connection<TlsSocket>>(*this, std::move(socket), *tls_)->start();
      } else {
        std::make_shared<Connection<Socket>>(*this, std::move(socket))->start();
      }
      accept();
    });
  }

  // Declared in this order so that connections, destroyed with the io_context, go before
  // the TLS context their streams were made from.
  std::optional<boost::asio::ssl::context> tls_;
  boost::asio::io_context ioc_;
  boost::asio::ip::tcp::acceptor acceptor_{ioc_};
  int port_ = 0;
  std::thread thread_;
  std::mutex mu_;
  std::map<std::string, Answer> answers_;
};

}  // namespace velmorin::updater::testing
