#pragma once
// What a second start sends to the running instance: POST /api/shell/show with the token,
// to 127.0.0.1 only, as a small synchronous client with one deadline for the whole
// exchange.
#include <chrono>
#include <string_view>

#include "base/error.hpp"

namespace velmorin::bridge {

// The status the instance on `port` answered with. Fails when it could not be reached or
// did not answer before `timeout`; the error names what went wrong, never the token.
Result<int> requestShow(int port, std::string_view token, std::chrono::milliseconds timeout);

}  // namespace velmorin::bridge
