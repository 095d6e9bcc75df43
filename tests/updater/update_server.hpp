#pragma once
// A stand-in update server on 127.0.0.1: any path can be given a status and a body, or a
// body that breaks off half way. Answers can be changed while it runs.
#include <httplib.h>

#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace velmorin::updater::testing {

class UpdateServer {
 public:
  explicit UpdateServer(std::unique_ptr<httplib::Server> server = std::make_unique<httplib::Server>())
      : server_(std::move(server)) {
    server_->Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
      answer(req.path, res);
    });
    port_ = server_->bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    while (!server_->is_running()) std::this_thread::yield();
  }
  ~UpdateServer() {
    server_->stop();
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

  void answer(const std::string& path, httplib::Response& res) {
    Answer a;
    {
      std::lock_guard lock(mu_);
      if (auto it = answers_.find(path); it != answers_.end()) a = it->second;
    }
    res.status = a.status;
    if (!a.location.empty()) {
      res.set_redirect(a.location, a.status);
      return;
    }
    if (!a.breakOff) {
      res.set_content(a.body, "application/octet-stream");
      return;
    }
    auto body = std::make_shared<std::string>(std::move(a.body));
    res.set_content_provider(
        body->size(), "application/octet-stream",
        [body](size_t offset, size_t, httplib::DataSink& sink) {
          if (offset > 0) return false;  // drops the connection
          sink.write(body->data(), body->size() / 2);
          return true;
        });
  }

  std::unique_ptr<httplib::Server> server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mu_;
  std::map<std::string, Answer> answers_;
};

}  // namespace velmorin::updater::testing
