#pragma once
// Who may use the bridge. A request must name the bridge itself as its Host
// (127.0.0.1:PORT or localhost:PORT) and, when it carries an Origin, come from the page's
// own origin: this stops other web sites, including through DNS rebinding (403). Every
// /api/ request carries the token, in the X-Velmorin-Token header or the velmorin_token
// cookie (401). A POST is JSON (415) of at most the size limit (413).
#include <cstddef>
#include <string_view>

#include <httplib.h>

namespace velmorin::bridge {

inline constexpr std::string_view kTokenHeader = "X-Velmorin-Token";
inline constexpr std::string_view kTokenCookie = "velmorin_token";

struct GuardRules {
  int port = 0;
  std::string_view token;
  size_t maxBody = 0;
};

// Compares in time that depends on the lengths only, never on where the texts differ.
bool sameToken(std::string_view given, std::string_view expected);

// 0 when the request may go on, otherwise the status to answer with. Looks at the request
// line and headers only, so it runs before any body is read.
int guardStatus(const httplib::Request& req, const GuardRules& rules);

// True when the request has a body, read or not (the connection must close when it is
// refused before the body was read).
bool carriesBody(const httplib::Request& req);

// The token in the header or in any velmorin_token cookie; compared in constant time.
bool carriesToken(const httplib::Request& req, std::string_view token);

}  // namespace velmorin::bridge
