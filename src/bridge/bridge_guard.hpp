#pragma once
// Who may use the bridge. A request must name the bridge itself as its Host
// (127.0.0.1:PORT or localhost:PORT) and, when it carries an Origin, come from the page's
// own origin: this stops other web sites, including through DNS rebinding (403). Every
// /api/ request carries the token in the X-Velmorin-Token header (401); no cookie is ever
// taken for it, since a browser sends the cookies of 127.0.0.1 to every port of that
// host. Only GET and POST are served (405). A POST is JSON (415) of at most the size
// limit (413).
#include <cstddef>
#include <string_view>

#include <boost/beast/http/message.hpp>

namespace velmorin::bridge {

inline constexpr std::string_view kTokenHeader = "X-Velmorin-Token";

using RequestHead = boost::beast::http::request_header<>;

struct GuardRules {
  int port = 0;
  std::string_view token;
  size_t maxBody = 0;
};

// Compares in time that depends on the lengths only, never on where the texts differ.
bool sameToken(std::string_view given, std::string_view expected);

// The path of a request target: what comes before its query. It is taken as sent, never
// percent-decoded, so that the guard and the routes see the same path.
std::string_view requestPath(std::string_view target);

// True for /api and everything under /api/.
bool isApiPath(std::string_view path);

// 0 when the request may go on, otherwise the status to answer with. Looks at the request
// line and headers only, so it runs before any body is read. The checks come in this
// order: Host and Origin (403), method (405), token (401), content type (415), declared
// length (413).
int guardStatus(const RequestHead& head, const GuardRules& rules);

// The token in an X-Velmorin-Token header; every such header is compared, in constant time.
bool carriesToken(const RequestHead& head, std::string_view token);

}  // namespace velmorin::bridge
