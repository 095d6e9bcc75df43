/*
 * Sorts requests into routes by verb and exact path, except calls, which match by prefix and carry
 * the method name in the rest of the path.
 */
#include "bridge/routes.hpp"

#include <cctype>

namespace velmorin::bridge {

namespace http = boost::beast::http;

bool isMethodName(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    // Also refuses "/", so "/api/call/a/b" is not found.
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  }
  return true;
}

std::string_view callMethodName(std::string_view path) {
  return path.starts_with(kCallPrefix) ? path.substr(kCallPrefix.size()) : std::string_view();
}

Route routeFor(http::verb verb, std::string_view path, bool folderListing) {
  if (verb == http::verb::post) {
    // A name no method can have is not worth its body.
    if (path.starts_with(kCallPrefix))
      return isMethodName(callMethodName(path)) ? Route::Call : Route::NotFound;
    // With listing off, this path falls through to NotFound.
    if (path == "/api/fs/list" && folderListing) return Route::FolderList;
    if (path == "/api/shell/show") return Route::Show;
    if (path == "/api/events/watch") return Route::Watch;
    return Route::NotFound;
  }
  if (verb == http::verb::get) {
    if (path == "/api/events") return Route::Events;
    if (path == "/api/shell/info") return Route::ShellInfo;
    // A GET of a path served only for POST, such as "/api/shell/show", lands here too.
    return Route::Page;
  }
  // Other verbs, HEAD included, end here.
  return Route::NotFound;
}

bool readsBody(Route route) {
  return route == Route::Call || route == Route::FolderList || route == Route::Show ||
         route == Route::Watch;
}

}  // namespace velmorin::bridge
