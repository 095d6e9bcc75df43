#pragma once
// The answer to one page call, as the bridge sends it: a result (200), a rejection whose
// text the page shows unchanged (422, with what it concerns when it refuses an input), arguments
// that do not fit the method (400), or a method that does not exist (404).
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "base/error.hpp"

namespace velmorin::bridge {

struct CallReply {
  enum class Kind { Result, Rejected, BadArguments, UnknownMethod };

  Kind kind = Kind::Result;
  // Result: the method's result already encoded as JSON text ("null" for none).
  // Rejected: the error's text exactly. BadArguments: what did not fit.
  std::string text = "null";
  // Rejected: what the refusal concerns, sent beside the text ("code", "field", "index").
  std::optional<Refusal> refusal{};

  static CallReply Ok(const nlohmann::json& result = nullptr);
  // The result as JSON text made elsewhere (a task list written by the model's encoder).
  static CallReply OkEncoded(std::string json);
  static CallReply Reject(std::string text);
  static CallReply Reject(const Error& err);
  static CallReply BadArguments(std::string why);
  static CallReply UnknownMethod();
};

// JSON text of `value`; invalid UTF-8 in strings (file names) becomes U+FFFD rather than
// failing.
std::string encodeJson(const nlohmann::json& value);

}  // namespace velmorin::bridge
