#include "shell/desktop/web_policy.hpp"

#include <algorithm>
#include <cctype>

namespace velmorin::shell::desktop {

namespace {

struct Origin {
  std::string scheme;  // lower case
  // Views the caller's text, so an Origin must not outlive it.
  std::string_view authority;
};

// Splits "scheme://authority/..." without judging the authority; false when the text is
// not of that shape.
bool splitOrigin(std::string_view uri, Origin& out) {
  auto colon = uri.find(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  std::string scheme(uri.substr(0, colon));
  for (char& c : scheme) {
    auto u = static_cast<unsigned char>(c);
    if (!std::isalnum(u) && c != '+' && c != '-' && c != '.') return false;
    c = static_cast<char>(std::tolower(u));
  }
  if (!std::isalpha(static_cast<unsigned char>(scheme[0]))) return false;
  std::string_view rest = uri.substr(colon + 1);
  if (!rest.starts_with("//")) return false;
  rest.remove_prefix(2);
  auto end = rest.find_first_of("/?#");
  out.scheme = std::move(scheme);
  // With no delimiter, end is npos and the whole rest is the authority.
  out.authority = rest.substr(0, end);
  return true;
}

bool hasControlOrSpace(std::string_view s) {
  return std::any_of(s.begin(), s.end(), [](char c) {
    auto u = static_cast<unsigned char>(c);
    return u <= 0x20 || u == 0x7f;
  });
}

}  // namespace

std::string bridgeOrigin(int port) { return "http://127.0.0.1:" + std::to_string(port); }

bool onBridgeOrigin(std::string_view uri, int port) {
  Origin o;
  if (hasControlOrSpace(uri) || !splitOrigin(uri, o)) return false;
  // An authority with user information ("a@127.0.0.1:P") is not the bridge's.
  return o.scheme == "http" && o.authority == "127.0.0.1:" + std::to_string(port);
}

bool opensInSystemBrowser(std::string_view uri) {
  Origin o;
  if (hasControlOrSpace(uri) || !splitOrigin(uri, o)) return false;
  if (o.scheme != "http" && o.scheme != "https") return false;
  // Without '@', rfind gives npos and adding 1 wraps to 0, which keeps the whole authority.
  // "u@h:8" leaves "h:8", while ":8" has no host and is refused.
  std::string_view host = o.authority.substr(o.authority.rfind('@') + 1);
  return !host.empty() && !host.starts_with(':');
}

}  // namespace velmorin::shell::desktop
