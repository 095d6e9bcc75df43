/*
 * Builds the bridge's HTTP responses. JSON answers, errors and refusals all pass through
 * jsonAnswer, while page files share only the inner answer helper with them; noContent stands
 * apart because it has no body.
 */
#include "bridge/answers.hpp"

namespace velmorin::bridge {

namespace http = boost::beast::http;

namespace {

boost::beast::string_view bsv(std::string_view s) { return {s.data(), s.size()}; }

std::string_view reasonFor(int status) {
  switch (status) {
    case 400: return "bad request";
    case 401: return "unauthorized";
    case 403: return "forbidden";
    case 404: return "not found";
    case 405: return "method not allowed";
    case 413: return "request body too large";
    case 415: return "content type must be application/json";
    case 503: return "busy, try again";
    default: return "request failed";
  }
}

Answer answer(int status, std::string_view type, std::string body) {
  // 11 is Beast's number for HTTP/1.1.
  Answer a{static_cast<http::status>(status), 11};
  a.set(http::field::content_type, bsv(type));
  // Keeps browsers from guessing another type than the one declared.
  a.set("X-Content-Type-Options", "nosniff");
  a.keep_alive(false);
  a.body() = std::move(body);
  // Sets Content-Length from the body, so it must follow the assignment of the body.
  a.prepare_payload();
  return a;
}

}  // namespace

Answer jsonAnswer(int status, std::string body) {
  Answer a = answer(status, kJsonType, std::move(body));
  a.set(http::field::cache_control, "no-store");
  return a;
}

Answer errorAnswer(int status, std::string_view text) {
  return jsonAnswer(status, "{\"error\":" + encodeJson(nlohmann::json(text)) + "}");
}

Answer refusal(int status) {
  Answer a = errorAnswer(status, reasonFor(status));
  // HTTP requires a 405 to name the methods that are allowed.
  if (status == 405) a.set(http::field::allow, "GET, POST");
  return a;
}

Answer callAnswer(const CallReply& reply) {
  switch (reply.kind) {
    // The result text is inserted as it stands, so it must already be valid JSON; the error texts
    // below are encoded instead.
    case CallReply::Kind::Result: return jsonAnswer(200, "{\"result\":" + reply.text + "}");
    case CallReply::Kind::Rejected: return errorAnswer(422, reply.text);
    case CallReply::Kind::BadArguments: return errorAnswer(400, reply.text);
    // Leaves the switch for the 404 below, which also catches any value outside the enum.
    case CallReply::Kind::UnknownMethod: break;
  }
  return errorAnswer(404, "unknown method");
}

Answer noContent() {
  Answer a{http::status::no_content, 11};
  a.set(http::field::cache_control, "no-store");
  a.keep_alive(false);
  return a;
}

Answer pageAnswer(const PageFile& file) {
  // Copies the file's data, so the answer owns its body.
  Answer a = answer(200, contentTypeFor(file.path), std::string(file.data));
  if (file.path == "index.html") a.set(http::field::cache_control, "no-store");
  return a;
}

}  // namespace velmorin::bridge
