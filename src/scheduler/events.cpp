#include "scheduler/events.hpp"

#include <charconv>

#include "model/task_json.hpp"

namespace velmorin::scheduler {

namespace {

// Writes no comma; the callers place the separators, which fixes the member order.
void appendMember(std::string& out, std::string_view name, std::string_view value) {
  model::appendJsonString(out, name);
  out += ':';
  model::appendJsonString(out, value);
}

}  // namespace

OwnedPayload ownPayload(const EventPayload& payload) {
  // The named return type is required, as each alternative would otherwise yield a different type;
  // dereferencing makes the copy.
  return std::visit([](const auto* p) -> OwnedPayload { return *p; }, payload);
}

void appendJson(std::string& out, const StatusPayload& p) {
  out += '{';
  appendMember(out, "taskId", p.TaskID);
  out += ',';
  appendMember(out, "status", model::toText(p.Status));
  out += ',';
  appendMember(out, "error", p.Error);
  out += '}';
}

void appendJson(std::string& out, const ShutdownScheduledPayload& p) {
  out += "{\"delaySec\":";
  // The longest 64-bit value, with its sign, takes 20 characters, so the conversion cannot run out
  // of room.
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, p.DelaySec);
  out.append(buf, res.ptr);
  out += ',';
  appendMember(out, "taskId", p.TaskID);
  out += '}';
}

void appendJson(std::string& out, const ShutdownConflictPayload& p) {
  out += '{';
  appendMember(out, "message", p.Message);
  out += ',';
  appendMember(out, "taskId", p.TaskID);
  out += '}';
}

void appendPayloadJson(std::string& out, const EventPayload& payload) {
  std::visit([&](const auto* p) { appendJson(out, *p); },  // copier's own found by argument type
             payload);
}

}  // namespace velmorin::scheduler
