/*
 * Builds each kind of page call reply from its text, and encodes JSON so that malformed strings
 * still give a reply.
 */
#include "bridge/call_reply.hpp"

namespace velmorin::bridge {

CallReply CallReply::Ok(const nlohmann::json& result) { return {Kind::Result, encodeJson(result)}; }

CallReply CallReply::OkEncoded(std::string json) { return {Kind::Result, std::move(json)}; }

CallReply CallReply::Reject(std::string text) { return {Kind::Rejected, std::move(text)}; }

CallReply CallReply::Reject(const Error& err) {
  CallReply reply = Reject(err.message());
  // An error that concerns no particular input leaves `refusal` empty, and only its text is sent.
  if (const Refusal* r = err.refusal()) reply.refusal = *r;
  return reply;
}

CallReply CallReply::BadArguments(std::string why) { return {Kind::BadArguments, std::move(why)}; }

CallReply CallReply::UnknownMethod() { return {Kind::UnknownMethod, "unknown method"}; }

std::string encodeJson(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace velmorin::bridge
