/*
 * Decides from the request line and headers alone whether a request may go on. guardStatus runs
 * the checks in order and returns at the first that fails; the helpers compare authorities,
 * origins, media types and tokens without copying the header text.
 */
#include "bridge/bridge_guard.hpp"

#include <cctype>
#include <charconv>
#include <string>

namespace velmorin::bridge {

namespace http = boost::beast::http;

namespace {

std::string_view view(boost::beast::string_view s) { return {s.data(), s.size()}; }

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // tolower is undefined for negative values, which a plain char may hold, hence the unsigned
    // casts.
    auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (std::tolower(x) != std::tolower(y)) return false;
  }
  return true;
}

// "127.0.0.1:PORT" or "localhost:PORT", with exactly this port.
bool isOwnAuthority(std::string_view authority, int port) {
  auto colon = authority.rfind(':');
  // A host without a port is refused.
  if (colon == std::string_view::npos) return false;
  auto host = authority.substr(0, colon);
  auto digits = authority.substr(colon + 1);
  int given = -1;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), given);
  // The whole rest must be a number: "8080x" stops before the x, and an empty port is a parse
  // error.
  if (ec != std::errc() || end != digits.data() + digits.size() || given != port) return false;
  return host == "127.0.0.1" || equalsIgnoreCase(host, "localhost");
}

bool isOwnOrigin(std::string_view origin, int port) {
  constexpr std::string_view kScheme = "http://";
  // Something must follow the scheme. The origin "null", which browsers send for opaque origins,
  // is too short and is refused.
  if (origin.size() <= kScheme.size() || !equalsIgnoreCase(origin.substr(0, 7), kScheme)) {
    return false;
  }
  return isOwnAuthority(origin.substr(kScheme.size()), port);
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool isJson(std::string_view contentType) {
  // Without a semicolon substr takes everything; with "application/json; charset=utf-8" only the
  // part before it is compared.
  auto semi = contentType.find(';');
  return equalsIgnoreCase(trim(contentType.substr(0, semi)), "application/json");
}

}  // namespace

bool sameToken(std::string_view given, std::string_view expected) {
  // An empty expected token matches nothing, so an unset token opens no access.
  if (given.size() != expected.size() || expected.empty()) return false;
  // Collects the differing bits of every position without an early exit; volatile keeps the
  // compiler from adding one.
  volatile unsigned char diff = 0;
  for (size_t i = 0; i < expected.size(); ++i) {
    diff = diff | static_cast<unsigned char>(given[i] ^ expected[i]);
  }
  return diff == 0;
}

std::string_view requestPath(std::string_view target) {
  // "/api/x?y=1" gives "/api/x"; with neither mark, the whole target is the path.
  return target.substr(0, target.find_first_of("?#"));
}

// "/apix" is not an API path, which is why the slash is part of the prefix.
bool isApiPath(std::string_view path) { return path == "/api" || path.starts_with("/api/"); }

bool carriesToken(const RequestHead& head, std::string_view token) {
  bool ok = false;
  auto [first, last] =
      head.equal_range(boost::beast::string_view(kTokenHeader.data(), kTokenHeader.size()));
  for (auto it = first; it != last; ++it) {
    // Every candidate is compared, so the time taken does not tell which one matched.
    ok = sameToken(view(it->value()), token) || ok;
  }
  return ok;
}

int guardStatus(const RequestHead& head, const GuardRules& rules) {
  // Exactly one Host is needed: with several, head[] would show just one of them.
  if (head.count(http::field::host) != 1 ||
      !isOwnAuthority(view(head[http::field::host]), rules.port)) {
    return 403;
  }
  // An absent Origin is accepted, but two or more are refused.
  if (auto n = head.count(http::field::origin); n > 1) return 403;
  if (head.count(http::field::origin) == 1 &&
      !isOwnOrigin(view(head[http::field::origin]), rules.port)) {
    return 403;
  }
  // The bridge serves GET and POST only, on every path.
  if (head.method() != http::verb::get && head.method() != http::verb::post) return 405;
  if (isApiPath(requestPath(view(head.target()))) && !carriesToken(head, rules.token)) {
    return 401;
  }
  if (head.method() == http::verb::post) {
    // A missing Content-Type reads as empty text and so gets 415 too.
    if (!isJson(view(head[http::field::content_type]))) return 415;
    if (head.count(http::field::content_length) > 0) {
      auto length = view(head[http::field::content_length]);
      size_t n = 0;
      auto [end, ec] = std::from_chars(length.data(), length.data() + length.size(), n);
      // A number too large for size_t is certainly over the limit, so it gets the same 413.
      if (ec == std::errc::result_out_of_range || (ec == std::errc() && n > rules.maxBody)) {
        return 413;
      }
    }
  }
  return 0;
}

}  // namespace velmorin::bridge
