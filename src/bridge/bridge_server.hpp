#pragma once
// The loopback HTTP server between the page and the application, listening on 127.0.0.1
// only: method calls (POST /api/call/<Method>), the event stream (GET /api/events), the
// embedded page files and the shell's own endpoints, all behind the checks of
// bridge_guard.hpp. Both shells serve the page through it, so there is one bridge to test.
//
// One thread serves every connection asynchronously, so an open event stream or a client
// that sends its request slowly holds no thread; page calls and the other blocking work
// run on a small pool of workers. A request is one connection: its head must arrive
// within the header timeout, its body within the body timeout, else it is dropped. The
// head decides: a request is routed and its token checked before any body is read, and a
// body is read only for an authenticated request of a route that takes one.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "base/error.hpp"
#include "bridge/call_target.hpp"
#include "bridge/event_hub.hpp"
#include "bridge/page_files.hpp"

namespace velmorin::bridge {

struct BridgeOptions {
  std::string mode = "browser";  // what GET /api/shell/info answers
  int port = 0;                  // 0: any free port
  std::string token;
  std::span<const PageFile> pages;
  // POST /api/fs/list for the page's own pickers (browser shell only); "" lists homeDir.
  bool folderListing = false;
  std::string homeDir;
  // POST /api/shell/show runs this (the second-instance handler) before it answers.
  std::function<void()> onShow;
  EventHub::Options events;
  size_t maxBody = 16 * 1024 * 1024;
  // What the bodies being read and not yet answered may hold together; a request whose
  // body does not fit is answered 503 (body_budget.hpp).
  size_t maxBodiesInAll = 64 * 1024 * 1024;
  // Open connections, and among them those that have not yet sent their whole request
  // head. A new connection over either limit closes the oldest idle one (bridge_server.cpp
  // says which), so no local process can take every descriptor of the program.
  size_t maxConnections = 512;
  size_t maxWaitingHeads = 64;
  // A client that has not sent its whole request head this long after connecting, or its
  // body this long after the head, is dropped.
  std::chrono::milliseconds headerTimeout{10000};
  std::chrono::milliseconds bodyTimeout{30000};
  // A stream with nothing to send writes a comment this often.
  std::chrono::milliseconds heartbeat{15000};
  // A connection whose page takes no data for this long is closed.
  std::chrono::seconds writeTimeout{5};
  // Threads for page calls and the other blocking work.
  size_t workers = 4;
};

class BridgeServer {
 public:
  // `target` must outlive the server and be ready for calls before Start.
  BridgeServer(CallTarget& target, BridgeOptions options);
  ~BridgeServer();  // Stop()s
  BridgeServer(const BridgeServer&) = delete;
  BridgeServer& operator=(const BridgeServer&) = delete;

  // Binds 127.0.0.1 and serves on a thread of its own; returns the port. On failure
  // nothing is left listening.
  Result<int> Start();
  // Ends the event streams, stops taking requests, waits for the calls in progress and
  // sends their answers (each within the write timeout).
  void Stop();

  EventHub& events();
  int port() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace velmorin::bridge
