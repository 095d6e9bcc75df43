// The bridge's access rules, request by request, against a real server on loopback.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "bridge_fixture.hpp"
#include "listening_sockets.hpp"

namespace velmorin::bridge::testing {
namespace {

// What a case changes in an otherwise valid request.
struct SecurityCase {
  // Each member has a default, so a case names only what it changes. Designated initializers must
  // follow the order of declaration here, so moving a member breaks the cases that use it.
  std::string name = {};
  std::string method = "POST";
  std::string path = "/api/call/Echo";
  std::string host = "OWN";        // OWN: 127.0.0.1:PORT; "" leaves the header out
  std::string origin = {};         // OWN: http://127.0.0.1:PORT; "" leaves it out
  std::string tokenHeader = "OK";  // OK: the token; "" leaves it out
  std::string cookie = {};         // OK replaced by the token
  std::string contentType = "application/json";
  // A nonzero size must be at least 2, since the two brackets are counted in it.
  size_t bodyBytes = 0;  // 0: "[1]"; otherwise a JSON array padded to this size
  bool chunked = false;
  // No response has status 0, so a case that forgets its expected status fails.
  int status = 0;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in failures
// instead of its raw bytes.
void PrintTo(const SecurityCase& c, std::ostream* os) { *os << c.name; }

// Replaces the marks PORT and TOKEN wherever they stand in a case's text, because the port and
// token are not at hand when the table is built.
std::string fill(std::string s, const std::string& token, int port) {
  auto put = [&](const std::string& mark, const std::string& with) {
    // Each search starts again at the beginning, so a replacement must not contain its own mark,
    // or the loop would never end.
    for (size_t at; (at = s.find(mark)) != std::string::npos;) s.replace(at, mark.size(), with);
  };
  put("PORT", std::to_string(port));
  put("TOKEN", token);
  return s;
}

class SecurityTable : public BridgeTest, public ::testing::WithParamInterface<SecurityCase> {};

TEST_P(SecurityTable, AnswersWithTheRuleStatus) {
  const auto& c = GetParam();
  std::vector<std::pair<std::string, std::string>> headers;
  if (!c.host.empty())
    headers.emplace_back("Host", c.host == "OWN" ? host() : fill(c.host, kToken, port_));
  if (!c.origin.empty()) {
    headers.emplace_back("Origin",
                         c.origin == "OWN" ? "http://" + host() : fill(c.origin, kToken, port_));
  }
  if (!c.tokenHeader.empty()) {
    headers.emplace_back("X-Velmorin-Token", c.tokenHeader == "OK" ? kToken : c.tokenHeader);
  }
  if (!c.cookie.empty()) headers.emplace_back("Cookie", fill(c.cookie, kToken, port_));
  if (c.method == "POST" && !c.contentType.empty())
    headers.emplace_back("Content-Type", c.contentType);
  std::string body = c.method == "POST" ? "[1]" : "";
  if (c.bodyBytes > 0) body = "[" + std::string(c.bodyBytes - 2, ' ') + "]";
  std::string request;
  if (c.chunked) {
    headers.emplace_back("Transfer-Encoding", "chunked");
    std::string chunked;
    for (size_t at = 0; at < body.size(); at += 1 << 20) {
      auto part = body.substr(at, 1 << 20);
      std::ostringstream size;
      size << std::hex << part.size();
      chunked += size.str() + "\r\n" + part + "\r\n";
    }
    request = makeRequest(c.method, c.path, headers, chunked + "0\r\n\r\n");
  } else {
    request = makeRequest(c.method, c.path, headers, body);
  }

  HttpConnection conn(port_);
  conn.Send(request);
  auto res = conn.ReadResponse();
  ASSERT_TRUE(res.has_value());
  EXPECT_EQ(res->status, c.status);
  for (const auto& [name, value] : res->headers) {
    EXPECT_FALSE(name.starts_with("access-control-")) << name;
  }
  EXPECT_EQ(res->body.find(kToken), std::string::npos);
  if (res->status != 200 && !res->body.empty()) {
    EXPECT_TRUE(nlohmann::json::parse(res->body, nullptr, false).contains("error")) << res->body;
  }
  if (res->status == 405) {
    EXPECT_EQ(res->header("allow"), "GET, POST");
  }
}

// 17 MiB, one above the 16 MiB limit.
constexpr size_t kOver = 17u << 20;

INSTANTIATE_TEST_SUITE_P(
    Bridge, SecurityTable,
    ::testing::Values(
        SecurityCase{.name = "valid_call", .status = 200},
        SecurityCase{.name = "no_token_call", .tokenHeader = "", .status = 401},
        SecurityCase{.name = "no_token_events",
                     .method = "GET",
                     .path = "/api/events",
                     .tokenHeader = "",
                     .status = 401},
        SecurityCase{.name = "no_token_info",
                     .method = "GET",
                     .path = "/api/shell/info",
                     .tokenHeader = "",
                     .status = 401},
        SecurityCase{
            .name = "no_token_fs_list", .path = "/api/fs/list", .tokenHeader = "", .status = 401},
        SecurityCase{
            .name = "no_token_show", .path = "/api/shell/show", .tokenHeader = "", .status = 401},
        SecurityCase{.name = "no_token_watch",
                     .path = "/api/events/watch",
                     .tokenHeader = "",
                     .status = 401},
        SecurityCase{.name = "no_token_unknown_api_path",
                     .method = "GET",
                     .path = "/api/nothing",
                     .tokenHeader = "",
                     .status = 401},
        SecurityCase{.name = "wrong_token", .tokenHeader = std::string(64, 'b'), .status = 401},
        SecurityCase{.name = "token_prefix", .tokenHeader = std::string(63, 'a'), .status = 401},
        // A cookie never carries the token: browsers send 127.0.0.1's cookies to every port.
        SecurityCase{.name = "token_in_cookie",
                     .tokenHeader = "",
                     .cookie = "velmorin_token=TOKEN",
                     .status = 401},
        SecurityCase{.name = "token_among_cookies",
                     .tokenHeader = "",
                     .cookie = "a=1; velmorin_token=TOKEN; b=2",
                     .status = 401},
        SecurityCase{.name = "wrong_cookie",
                     .tokenHeader = "",
                     .cookie = "velmorin_token=nope",
                     .status = 401},
        SecurityCase{.name = "token_under_other_cookie_name",
                     .tokenHeader = "",
                     .cookie = "other=TOKEN",
                     .status = 401},
        SecurityCase{.name = "foreign_host", .host = "evil.example:PORT", .status = 403},
        SecurityCase{.name = "other_port", .host = "127.0.0.1:1", .status = 403},
        SecurityCase{.name = "host_without_port", .host = "127.0.0.1", .status = 403},
        SecurityCase{.name = "localhost_host", .host = "localhost:PORT", .status = 200},
        SecurityCase{.name = "no_host", .host = "", .status = 403},
        SecurityCase{.name = "foreign_host_on_page",
                     .method = "GET",
                     .path = "/",
                     .host = "evil.example:PORT",
                     .tokenHeader = "",
                     .status = 403},
        SecurityCase{.name = "foreign_origin", .origin = "http://evil.example", .status = 403},
        SecurityCase{.name = "null_origin", .origin = "null", .status = 403},
        SecurityCase{.name = "https_origin", .origin = "https://127.0.0.1:PORT", .status = 403},
        SecurityCase{.name = "own_origin", .origin = "OWN", .status = 200},
        SecurityCase{.name = "localhost_origin", .origin = "http://localhost:PORT", .status = 200},
        SecurityCase{.name = "text_plain", .contentType = "text/plain", .status = 415},
        SecurityCase{
            .name = "form_post", .contentType = "application/x-www-form-urlencoded", .status = 415},
        SecurityCase{.name = "no_content_type", .contentType = "", .status = 415},
        SecurityCase{.name = "json_with_charset",
                     .contentType = "application/json; charset=utf-8",
                     .status = 200},
        SecurityCase{.name = "body_over_16_mib", .bodyBytes = kOver, .status = 413},
        SecurityCase{
            .name = "chunked_body_over_16_mib", .bodyBytes = kOver, .chunked = true, .status = 413},
        SecurityCase{
            .name = "big_body_without_token", .tokenHeader = "", .bodyBytes = kOver, .status = 401},
        SecurityCase{.name = "page_needs_no_token",
                     .method = "GET",
                     .path = "/",
                     .tokenHeader = "",
                     .status = 200},
        // The path is taken as sent: an encoded /api is no API and no page either.
        SecurityCase{.name = "encoded_api_path",
                     .method = "GET",
                     .path = "/%61pi/events",
                     .tokenHeader = "",
                     .status = 404},
        SecurityCase{.name = "post_to_a_page_path", .path = "/x", .status = 404},
        SecurityCase{.name = "post_to_an_unknown_api_path", .path = "/api/nothing", .status = 404},
        SecurityCase{.name = "post_to_no_method_name", .path = "/api/call/a.b", .status = 404},
        // Only GET and POST are served, on every path, whoever asks.
        SecurityCase{.name = "put_call", .method = "PUT", .status = 405},
        SecurityCase{
            .name = "put_call_without_token", .method = "PUT", .tokenHeader = "", .status = 405},
        SecurityCase{.name = "delete_page",
                     .method = "DELETE",
                     .path = "/",
                     .tokenHeader = "",
                     .status = 405},
        SecurityCase{
            .name = "options_events", .method = "OPTIONS", .path = "/api/events", .status = 405},
        SecurityCase{.name = "patch_unknown_path", .method = "PATCH", .path = "/x", .status = 405},
        SecurityCase{.name = "put_from_foreign_host",
                     .method = "PUT",
                     .host = "evil.example:PORT",
                     .status = 403}),
    [](const auto& info) { return info.param.name; });

// The page reads the token from its own address; the server only serves the page, which
// holds no secret, and never sets a cookie.
TEST_F(BridgeTest, TokenInAddressServesThePageWithoutACookie) {
  // The right token, a wrong one and an empty one must give the same page, so the answer does not
  // reveal whether a token in the address is valid.
  for (const std::string& token : {kToken, std::string(64, 'c'), std::string()}) {
    auto res = roundTrip(port_, makeRequest("GET", "/?token=" + token, {{"Host", host()}}));
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_FALSE(res->has("set-cookie"));
    EXPECT_EQ(res->body, findPageFile(kTestPages, "index.html")->data);
    // no-store keeps the browser from storing the answer to an address that may contain the token.
    EXPECT_EQ(res->header("cache-control"), "no-store");
  }
}

TEST_F(BridgeTest, NoAnswerSetsACookie) {
  for (const auto& request :
       {makeRequest("GET", "/assets/app-1a2b.js", {{"Host", host()}}),
        makeRequest("GET", "/api/shell/info", {{"Host", host()}, {"X-Velmorin-Token", kToken}}),
        makeRequest("GET", "/api/shell/info", {{"Host", host()}}),
        makeRequest(
            "POST", "/api/call/Echo",
            {{"Host", host()}, {"X-Velmorin-Token", kToken}, {"Content-Type", "application/json"}},
            "[1]")}) {
    auto res = roundTrip(port_, request);
    ASSERT_TRUE(res);
    EXPECT_FALSE(res->has("set-cookie")) << request;
  }
}

TEST_F(BridgeTest, RefusedBodyClosesTheConnection) {
  HttpConnection conn(port_);
  std::string body = "[" + std::string(kOver, ' ') + "]";
  conn.Send(makeRequest(
      "POST", "/api/call/Echo",
      {{"Host", host()}, {"X-Velmorin-Token", kToken}, {"Content-Type", "application/json"}},
      body));
  auto res = conn.ReadResponse();
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 413);
  EXPECT_TRUE(conn.PeerClosed());
}

// A request refused from its head is answered at once, though only the first KiB of the
// 15 MiB it declares has been sent: the server waits for none of it (it would wait 30 s
// for a body it reads) and then ends the connection.
struct UnreadCase {
  std::string name;
  std::string method = "POST";
  std::string path = "/api/call/Echo";
  std::string token = "OK";  // OK: the token; "" leaves the header out
  std::string host = "OWN";
  std::string contentType = "application/json";
  // 15 MiB is below the 16 MiB limit, so the declared size is no reason to refuse. Only
  // declared_over_16_mib replaces it, with 17 MiB.
  std::string length = std::to_string(15u << 20);
  int status = 0;
};

void PrintTo(const UnreadCase& c, std::ostream* os) { *os << c.name; }

class UnreadBodyTable : public BridgeTest, public ::testing::WithParamInterface<UnreadCase> {};

TEST_P(UnreadBodyTable, IsAnsweredFromTheHead) {
  const auto& c = GetParam();
  std::vector<std::pair<std::string, std::string>> headers = {
      {"Host", c.host == "OWN" ? host() : fill(c.host, kToken, port_)},
      {"Content-Type", c.contentType},
      {"Content-Length", c.length}};
  if (!c.token.empty())
    headers.emplace_back("X-Velmorin-Token", c.token == "OK" ? kToken : c.token);
  HttpConnection conn(port_);
  ASSERT_TRUE(conn.Send(makeRequest(c.method, c.path, headers, "[\"" + std::string(1024, 'x'))));
  conn.SetReadTimeout(std::chrono::seconds(10));
  auto res = conn.ReadResponse();
  ASSERT_TRUE(res.has_value()) << "no answer before the body";
  EXPECT_EQ(res->status, c.status) << res->body;
  EXPECT_EQ(res->header("connection"), "close");
  EXPECT_TRUE(conn.PeerClosed());
}

INSTANTIATE_TEST_SUITE_P(
    Bridge, UnreadBodyTable,
    ::testing::Values(
        UnreadCase{.name = "call_without_token", .token = "", .status = 401},
        UnreadCase{.name = "list_tasks_without_token",
                   .path = "/api/call/ListTasks",
                   .token = "",
                   .status = 401},
        UnreadCase{.name = "call_with_wrong_token", .token = std::string(64, 'b'), .status = 401},
        UnreadCase{
            .name = "fs_list_without_token", .path = "/api/fs/list", .token = "", .status = 401},
        UnreadCase{
            .name = "show_without_token", .path = "/api/shell/show", .token = "", .status = 401},
        UnreadCase{
            .name = "unknown_api_path_without_token", .path = "/api/x", .token = "", .status = 401},
        UnreadCase{.name = "page_path_without_token", .path = "/x", .token = "", .status = 404},
        UnreadCase{.name = "page_path_with_token", .path = "/x", .status = 404},
        UnreadCase{.name = "unknown_api_path", .path = "/api/x", .status = 404},
        UnreadCase{.name = "no_method_name", .path = "/api/call/", .status = 404},
        UnreadCase{.name = "get_page_with_a_body",
                   .method = "GET",
                   .path = "/",
                   .token = "",
                   .status = 200},
        UnreadCase{.name = "put_call", .method = "PUT", .status = 405},
        UnreadCase{.name = "foreign_host", .host = "evil.example:PORT", .status = 403},
        UnreadCase{.name = "text_plain", .contentType = "text/plain", .status = 415},
        UnreadCase{
            .name = "declared_over_16_mib", .length = std::to_string(17u << 20), .status = 413}),
    [](const auto& info) { return info.param.name; });

TEST_F(BridgeTest, ListensOnLoopbackOnly) {
  auto listeners = listenersOnPort(port_);
  // Exactly one socket may listen on the port, so a second one for IPv6 fails here. Stopping at a
  // wrong count also protects the index below from an empty list.
  ASSERT_EQ(listeners.size(), 1u);
  EXPECT_FALSE(listeners[0].ipv6);
  EXPECT_EQ(listeners[0].address, "127.0.0.1");
}

}  // namespace
}  // namespace velmorin::bridge::testing
