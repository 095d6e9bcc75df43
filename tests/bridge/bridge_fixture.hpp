#pragma once
// A real bridge on a loopback port, serving the fake methods and three small page files.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "bridge/bridge_server.hpp"
#include "fake_target.hpp"
#include "http_client.hpp"

namespace velmorin::bridge::testing {

inline constexpr PageFile kTestPages[] = {
    {"assets/app-1a2b.js", "console.log(1)"},
    {"index.html", "<!doctype html><title>t</title>"},
    {"static/images/ad_server.jpg", "\xff\xd8\xff"},
};

inline const std::string kToken(64, 'a');

class BridgeTest : public ::testing::Test {
 protected:
  void StartBridge(BridgeOptions o = {}) {
    // Set after options() has run, so an override cannot change the token, pages or show hook.
    o.token = kToken;
    o.pages = kTestPages;
    o.onShow = [this] { shows_++; };
    server_ = std::make_unique<BridgeServer>(target_, std::move(o));
    auto port = server_->Start();
    ASSERT_TRUE(port.has_value()) << port.error().message();
    port_ = *port;
  }
  void SetUp() override { StartBridge(options()); }
  // An override replaces these settings rather than adding to them: one that starts from a plain
  // BridgeOptions loses folderListing = true.
  virtual BridgeOptions options() {
    BridgeOptions o;
    o.folderListing = true;
    return o;
  }

  std::string host() const { return "127.0.0.1:" + std::to_string(port_); }

  // A well-formed call with the token in the header.
  std::optional<HttpResponse> Call(const std::string& method, const std::string& body) {
    return roundTrip(port_, makeRequest("POST", "/api/call/" + method,
                                        {{"Host", host()},
                                         {"X-Velmorin-Token", kToken},
                                         {"Content-Type", "application/json"}},
                                        body));
  }

  // An open event stream, its head and its first message, which names it, already read.
  // The stream's id goes to `id` when given.
  std::unique_ptr<HttpConnection> Subscribe(int receiveBuffer = 0, std::string* id = nullptr) {
    auto c = std::make_unique<HttpConnection>(port_, receiveBuffer);
    c->Send(makeRequest("GET", "/api/events", {{"Host", host()}, {"X-Velmorin-Token", kToken}}));
    auto head = c->ReadHead();
    EXPECT_TRUE(head && head->status == 200);
    auto first = c->NextEventData();
    EXPECT_TRUE(first.has_value());
    if (first) {
      auto named = nlohmann::json::parse(*first, nullptr, false);
      EXPECT_TRUE(named.is_array() && named.size() == 1 && named[0][0] == "bridge:stream")
          << *first;
      if (id && named.is_array() && !named.empty()) *id = named[0][1].value("id", "");
    }
    return c;
  }

  // POST /api/events/watch: the stream takes the file events of `taskId` alone.
  std::optional<HttpResponse> Watch(const std::string& stream, const std::string& taskId) {
    return roundTrip(
        port_,
        makeRequest(
            "POST", "/api/events/watch",
            {{"Host", host()}, {"X-Velmorin-Token", kToken}, {"Content-Type", "application/json"}},
            nlohmann::json{{"stream", stream}, {"taskId", taskId}}.dump()));
  }

  // Declared before server_, so it is destroyed after it.
  FakeTarget target_;
  std::unique_ptr<BridgeServer> server_;
  int port_ = 0;
  std::atomic<int> shows_{0};
};

}  // namespace velmorin::bridge::testing
