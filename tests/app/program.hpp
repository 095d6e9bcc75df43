#pragma once
// The real program as a child process, driven over its bridge the way the page drives it:
// the listening line, page calls with the token, and the event stream read on a thread of
// its own. Used by the program's tests and by bench/bridge; it knows nothing of either.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/http.hpp"

namespace velmorin::app::testing {

class Program {
 public:
  struct Event {
    std::string name;
    nlohmann::json payload;
  };
  struct Reply {
    int status = 0;  // 0: no answer
    nlohmann::json body;
  };

  // Starts `binary` with `args`; the environment is this process's own plus `env`
  // ("NAME=value", replacing a variable of the same name). Standard error goes to
  // `stderrPath`.
  Program(const std::string& binary, std::vector<std::string> args,
          const std::vector<std::string>& env, const std::string& stderrPath) {
    args.insert(args.begin(), binary);
    std::vector<std::string> envs = env;
    for (char** e = environ; *e != nullptr; ++e) {
      std::string_view kv = *e;
      std::string_view name = kv.substr(0, kv.find('=') + 1);
      bool replaced = false;
      for (const auto& mine : env) replaced = replaced || mine.starts_with(name);
      if (!replaced) envs.emplace_back(kv);
    }
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    posix_spawn_file_actions_addopen(&fa, 2, stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : envs) envp.push_back(e.data());
    envp.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], &fa, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
    ::close(fds[1]);
    out_ = fds[0];
  }
  ~Program() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      wait();
    }
    stopEvents();
    if (out_ >= 0) ::close(out_);
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  pid_t pid() const { return pid_; }

  // Reads the first line of standard output and takes the port and token from it; false
  // when it is not the listening line, or none came within `patience`.
  bool readListeningLine(std::chrono::milliseconds patience = std::chrono::seconds(30)) {
    std::string line;
    auto until = std::chrono::steady_clock::now() + patience;
    while (line.empty() || line.back() != '\n') {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          until - std::chrono::steady_clock::now());
      pollfd p{out_, POLLIN, 0};
      if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
      char c;
      if (::read(out_, &c, 1) != 1) return false;
      line.push_back(c);
    }
    // A Windows program's console output ends its lines with "\r\n".
    if (line.size() >= 2 && line[line.size() - 2] == '\r') line.erase(line.size() - 2, 1);
    firstLine_ = line;
    // "Velmorin listening on http://127.0.0.1:PORT/?token=TOKEN\n"
    constexpr std::string_view head = "Velmorin listening on http://127.0.0.1:";
    constexpr std::string_view mid = "/?token=";
    std::string_view rest = line;
    if (!rest.starts_with(head) || !rest.ends_with('\n')) return false;
    rest.remove_prefix(head.size());
    rest.remove_suffix(1);
    const size_t at = rest.find(mid);
    if (at == std::string_view::npos || at == 0) return false;
    std::string_view port = rest.substr(0, at), token = rest.substr(at + mid.size());
    auto isHex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); };
    if (token.empty() || !std::all_of(token.begin(), token.end(), isHex) ||
        !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      return false;
    }
    port_ = std::stoi(std::string(port));
    token_ = token;
    return true;
  }
  const std::string& firstLine() const { return firstLine_; }
  int port() const { return port_; }
  // The header every request to the bridge carries (the token travels in it only, never in
  // a cookie).
  velmorin::testing::http::Headers headers() const { return {{"X-Velmorin-Token", token_}}; }

  // POST /api/call/<method> with the arguments as a JSON array.
  Reply call(const std::string& method, const nlohmann::json& args = nlohmann::json::array()) {
    auto res = velmorin::testing::http::request(velmorin::testing::http::Verb::post, port_,
                                                "/api/call/" + method, headers(), args.dump(),
                                                "application/json", std::chrono::seconds(60));
    Reply r;
    if (res.status == 0) return r;
    r.status = res.status;
    r.body = nlohmann::json::parse(res.body, nullptr, false);
    return r;
  }

  // Opens the event stream on a thread of its own; every event goes to `onEvent` and, when
  // `keep`, into events(). Returns once the stream's headers have arrived, so events
  // emitted afterwards are not missed. A stream opened before is closed first (a program
  // started again by an update is watched anew); the events received so far are kept.
  bool openEvents(std::function<void(const Event&)> onEvent = {}, bool keep = true) {
    stopEvents();
    {
      std::lock_guard lock(mu_);
      closing_.store(false);
      streamStatus_ = 0;
      streamEnded_ = false;
    }
    onEvent_ = std::move(onEvent);
    keep_ = keep;
    events_ = std::make_unique<velmorin::testing::http::Stream>(port_, "/api/events", headers());
    eventThread_ = std::thread([this] {
      const int status = events_->open(std::chrono::seconds(30));
      {
        std::lock_guard lock(mu_);
        streamStatus_ = status;
        cv_.notify_all();
      }
      if (status == 200) {
        std::string buf;
        events_->read(
            [this, &buf](std::string_view data) {
              buf.append(data);
              for (size_t end; (end = buf.find("\n\n")) != std::string::npos;) {
                receive(buf.substr(0, end));
                buf.erase(0, end + 2);
              }
              return !closing_.load();
            },
            std::chrono::seconds(300));
      }
      std::lock_guard lock(mu_);
      streamEnded_ = true;
      cv_.notify_all();
    });
    std::unique_lock lock(mu_);
    cv_.wait_for(lock, std::chrono::seconds(30),
                 [&] { return streamStatus_ != 0 || streamEnded_; });
    return streamStatus_ == 200;
  }

  // Makes the open stream take the file events of `taskId` ("": of none), as the page does
  // while it shows that task's live log. The stream's id comes in its first message.
  bool watch(const std::string& taskId) {
    auto named = [](const Event& e) { return e.name == "bridge:stream"; };
    if (!waitEvent(named)) return false;
    std::string stream;
    for (const auto& e : events()) {
      if (named(e)) stream = e.payload.value("id", "");
    }
    auto res = velmorin::testing::http::request(
        velmorin::testing::http::Verb::post, port_, "/api/events/watch", headers(),
        nlohmann::json{{"stream", stream}, {"taskId", taskId}}.dump(), "application/json",
        std::chrono::seconds(30));
    return res.status == 204;
  }

  // Waits until an event satisfies `match`; false when the stream ended or time ran out.
  bool waitEvent(const std::function<bool(const Event&)>& match,
                 std::chrono::seconds patience = std::chrono::seconds(60)) {
    std::unique_lock lock(mu_);
    return cv_.wait_for(lock, patience, [&] {
      for (const auto& e : received_) {
        if (match(e)) return true;
      }
      return streamEnded_;
    }) && std::any_of(received_.begin(), received_.end(), match);
  }
  std::vector<Event> events() {
    std::lock_guard lock(mu_);
    return received_;
  }

  // SIGTERM, then the exit status (-1 when a signal ended it).
  int terminate() { return stop(SIGTERM); }
  // The given signal, then the exit status (-1 when a signal ended it).
  int stop(int sig) {
    ::kill(pid_, sig);
    return wait();
  }
  int wait() {
    int status = 0;
    if (pid_ <= 0 || ::waitpid(pid_, &status, 0) != pid_) return -1;
    pid_ = -1;
    stopEvents();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  void receive(const std::string& message) {
    for (size_t start = 0; start < message.size();) {
      size_t end = message.find('\n', start);
      if (end == std::string::npos) end = message.size();
      std::string_view line(message.data() + start, end - start);
      start = end + 1;
      if (!line.starts_with("data:")) continue;
      line.remove_prefix(5);
      if (line.starts_with(' ')) line.remove_prefix(1);
      auto batch = nlohmann::json::parse(line, nullptr, false);
      if (!batch.is_array()) continue;
      for (auto& e : batch) {
        Event ev{e[0].get<std::string>(), e[1]};
        if (onEvent_) onEvent_(ev);
        if (!keep_) continue;
        std::lock_guard lock(mu_);
        received_.push_back(std::move(ev));
        cv_.notify_all();
      }
    }
  }

  void stopEvents() {
    if (!eventThread_.joinable()) return;
    closing_.store(true);
    if (events_) events_->close();
    eventThread_.join();
  }

  pid_t pid_ = -1;
  int out_ = -1;
  std::string firstLine_;
  int port_ = 0;
  std::string token_;

  std::unique_ptr<velmorin::testing::http::Stream> events_;
  std::thread eventThread_;
  std::function<void(const Event&)> onEvent_;
  bool keep_ = true;
  std::atomic<bool> closing_{false};
  std::mutex mu_;
  std::condition_variable cv_;
  int streamStatus_ = 0;
  bool streamEnded_ = false;
  std::vector<Event> received_;
};

}  // namespace velmorin::app::testing
