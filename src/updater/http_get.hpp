#pragma once
// One GET request whose body is handed on piece by piece as it arrives; nothing is
// buffered here. HTTPS certificates and host names are always verified. Redirects are
// followed (at most 10), and from an https address only to https.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "model/error.hpp"

namespace velmorin::updater {

struct Transfer {
  long status = 0;             // the final response's status; 0 when none arrived
  std::optional<Error> error;  // the transfer broke off, before or after the response
};

// Receives the body of a 200 response; returning false ends the transfer early, which is
// then no error. Bodies of other statuses are not read.
using BodySink = std::function<bool(std::string_view piece)>;

// `deadline` bounds everything: connecting, the request, the response and the body.
Transfer httpGet(const std::string& url, std::chrono::milliseconds deadline, const BodySink& sink);

}  // namespace velmorin::updater
