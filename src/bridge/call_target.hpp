#pragma once
// What the bridge calls for POST /api/call/<Method>: a table of methods by name. Calls run
// on the bridge's worker threads, several at a time, never on the thread that serves the
// connections.
#include <string_view>

#include <nlohmann/json.hpp>

#include "bridge/call_reply.hpp"

namespace velmorin::bridge {

class CallTarget {
 public:
  virtual ~CallTarget() = default;

  // One page call: `args` is always a JSON array of the arguments in order.
  virtual CallReply Call(std::string_view method, const nlohmann::json& args) = 0;
};

}  // namespace velmorin::bridge
