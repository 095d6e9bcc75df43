#pragma once
// Where a request goes, decided from its request line alone, before any of its body is
// read: only the routes that take a body (a call, a folder listing, the second instance's
// show) ever have one read. The path is the one the guard saw (requestPath).
#include <string_view>

// The whole message header, not verb.hpp alone, which Boost 1.74 cannot compile by itself.
#include <boost/beast/http/message.hpp>

namespace velmorin::bridge {

enum class Route {
  Call,        // POST /api/call/<Method>
  Events,      // GET /api/events
  Watch,       // POST /api/events/watch: which task's file events a stream takes
  FolderList,  // POST /api/fs/list, where the shell offers it
  ShellInfo,   // GET /api/shell/info
  Show,        // POST /api/shell/show
  Page,        // GET of anything else: a page file, or 404 if there is none
  NotFound,    // 404 without reading a body
};

inline constexpr std::string_view kCallPrefix = "/api/call/";

Route routeFor(boost::beast::http::verb verb, std::string_view path, bool folderListing);

// True for the routes whose answer needs the request's body.
bool readsBody(Route route);

// The method named by a call's path (what follows /api/call/).
std::string_view callMethodName(std::string_view path);
// Whether a name can be a method's: letters, digits and "_", at least one.
bool isMethodName(std::string_view s);

}  // namespace velmorin::bridge
