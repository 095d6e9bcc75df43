#include "bridge/bridge_guard.hpp"

#include <cctype>
#include <charconv>
#include <string>

namespace velmorin::bridge {

namespace {

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (std::tolower(x) != std::tolower(y)) return false;
  }
  return true;
}

// "127.0.0.1:PORT" or "localhost:PORT", with exactly this port.
bool isOwnAuthority(std::string_view authority, int port) {
  auto colon = authority.rfind(':');
  if (colon == std::string_view::npos) return false;
  auto host = authority.substr(0, colon);
  auto digits = authority.substr(colon + 1);
  int given = -1;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), given);
  if (ec != std::errc() || end != digits.data() + digits.size() || given != port) return false;
  return host == "127.0.0.1" || equalsIgnoreCase(host, "localhost");
}

bool isOwnOrigin(std::string_view origin, int port) {
  constexpr std::string_view kScheme = "http://";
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

bool cookieCarries(std::string_view header, std::string_view token) {
  bool found = false;
  while (!header.empty()) {
    auto semi = header.find(';');
    auto pair = trim(header.substr(0, semi));
    header = semi == std::string_view::npos ? std::string_view() : header.substr(semi + 1);
    auto eq = pair.find('=');
    if (eq == std::string_view::npos || trim(pair.substr(0, eq)) != kTokenCookie) continue;
    // Every candidate is compared, so the time taken does not tell which one matched.
    found = sameToken(trim(pair.substr(eq + 1)), token) || found;
  }
  return found;
}

bool isJson(std::string_view contentType) {
  auto semi = contentType.find(';');
  return equalsIgnoreCase(trim(contentType.substr(0, semi)), "application/json");
}

}  // namespace

bool sameToken(std::string_view given, std::string_view expected) {
  if (given.size() != expected.size() || expected.empty()) return false;
  volatile unsigned char diff = 0;
  for (size_t i = 0; i < expected.size(); ++i) {
    diff = diff | static_cast<unsigned char>(given[i] ^ expected[i]);
  }
  return diff == 0;
}

bool carriesBody(const httplib::Request& req) {
  return req.has_header("Transfer-Encoding") ||
         (req.has_header("Content-Length") && req.get_header_value("Content-Length") != "0");
}

bool carriesToken(const httplib::Request& req, std::string_view token) {
  bool ok = false;
  for (size_t i = 0, n = req.get_header_value_count(std::string(kTokenHeader)); i < n; ++i) {
    ok = sameToken(req.get_header_value(std::string(kTokenHeader), i), token) || ok;
  }
  for (size_t i = 0, n = req.get_header_value_count("Cookie"); i < n; ++i) {
    ok = cookieCarries(req.get_header_value("Cookie", i), token) || ok;
  }
  return ok;
}

int guardStatus(const httplib::Request& req, const GuardRules& rules) {
  if (req.get_header_value_count("Host") != 1 ||
      !isOwnAuthority(req.get_header_value("Host"), rules.port)) {
    return 403;
  }
  if (auto n = req.get_header_value_count("Origin"); n > 1) return 403;
  if (req.has_header("Origin") && !isOwnOrigin(req.get_header_value("Origin"), rules.port)) {
    return 403;
  }
  bool api = req.path == "/api" || req.path.starts_with("/api/");
  if (api && !carriesToken(req, rules.token)) return 401;
  if (req.method == "POST") {
    if (!isJson(req.get_header_value("Content-Type"))) return 415;
    if (carriesBody(req) && !req.has_header("Transfer-Encoding")) {
      auto length = req.get_header_value("Content-Length");
      size_t n = 0;
      auto [end, ec] = std::from_chars(length.data(), length.data() + length.size(), n);
      if (ec == std::errc::result_out_of_range || (ec == std::errc() && n > rules.maxBody)) {
        return 413;
      }
    }
  }
  return 0;
}

}  // namespace velmorin::bridge
