#pragma once
// What the web view may show and what leaves it. The window shows the program's own page
// only: a navigation to any other origin is refused inside the window, and the addresses
// the page opens on purpose (a new window, a link clicked) go to the system browser when
// they are web addresses. These rules are pure and work on the address text alone.
#include <string>
#include <string_view>

namespace velmorin::shell::desktop {

// The bridge's origin, "http://127.0.0.1:PORT".
std::string bridgeOrigin(int port);

// True when `uri` is on the bridge's origin (scheme, host and port equal; the path, query
// and fragment are free). Anything that does not parse is not.
bool onBridgeOrigin(std::string_view uri, int port);

// True for an absolute http or https address with a host: what may be handed to the
// system browser. Everything else (file:, data:, javascript:, a desktop file, a bare
// path) could make the opener run or show a local file, and is refused.
bool opensInSystemBrowser(std::string_view uri);

}  // namespace velmorin::shell::desktop
