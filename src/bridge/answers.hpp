#pragma once
// The bridge's answers as HTTP messages: JSON with its charset and no caching, an error as
// {"error": text}, a page file with its content type. Every answer ends its connection
// (one request per connection) and carries no cookie and no CORS header.
#include <string>
#include <string_view>

#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

#include "bridge/call_reply.hpp"
#include "bridge/page_files.hpp"

namespace velmorin::bridge {

using Answer = boost::beast::http::response<boost::beast::http::string_body>;

inline constexpr std::string_view kJsonType = "application/json; charset=utf-8";

Answer jsonAnswer(int status, std::string body);
// `text` goes out JSON-encoded, so it may hold anything.
Answer errorAnswer(int status, std::string_view text);
// The error of a refused request, worded by its status ("forbidden", ...).
Answer refusal(int status);
// 200 {"result": ...}, 422 {"error": text}, 400 or 404.
Answer callAnswer(const CallReply& reply);
// 204 without a body.
Answer noContent();
// index.html is never cached: it names the script files of the build.
Answer pageAnswer(const PageFile& file);

}  // namespace velmorin::bridge
