#include "bridge/event_queue.hpp"

#include <algorithm>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "bridge/call_reply.hpp"

namespace velmorin::bridge {

namespace {

constexpr std::string_view kProgress = "task:progress";

// The task a progress event counts for; decoded only when the queue has to coalesce.
std::string progressTask(const Event& e) {
  auto payload = std::string_view(e.frame).substr(e.payloadAt);
  payload.remove_suffix(1);  // the frame's closing bracket
  auto doc = nlohmann::json::parse(payload, nullptr, false);
  if (doc.is_object()) {
    auto it = doc.find("taskId");
    if (it != doc.end() && it->is_string()) return it->get<std::string>();
  }
  return {};
}

}  // namespace

EventPtr makeEvent(std::string_view name, std::string_view payloadJson) {
  auto e = std::make_shared<Event>();
  e->name = name;
  e->frame.reserve(name.size() + payloadJson.size() + 8);
  e->frame += '[';
  e->frame += encodeJson(nlohmann::json(name));
  e->frame += ',';
  e->payloadAt = e->frame.size();
  if (payloadJson.empty()) {
    e->frame += "null";
  } else {
    // A line break would end the Server-Sent Events line; valid JSON has them only as
    // white space between tokens, where a space means the same.
    for (char c : payloadJson) e->frame += (c == '\n' || c == '\r') ? ' ' : c;
  }
  e->frame += ']';
  return e;
}

bool EventQueue::Push(EventPtr event) {
  events_.push_back(std::move(event));
  if (events_.size() <= capacity_) return true;
  coalesceProgress();
  if (events_.size() <= capacity_) return true;
  events_.pop_back();
  return false;
}

void EventQueue::coalesceProgress() {
  // Walk from the newest: the first progress event met for a task is the one to keep.
  std::unordered_set<std::string> seen;
  std::deque<EventPtr> kept;
  for (auto it = events_.rbegin(); it != events_.rend(); ++it) {
    if ((*it)->name == kProgress && !seen.insert(progressTask(**it)).second) continue;
    kept.push_front(std::move(*it));
  }
  events_.swap(kept);
}

void EventQueue::TakeMessage(std::string& out) {
  // The page applies a message's events in one go, so of a task's progress events in one
  // message only the newest would ever show; sending the others doubled the bytes and the
  // objects a page parses per file during a run.
  size_t progress = 0;
  for (const auto& e : events_) progress += e->name == kProgress;
  if (progress > 1) coalesceProgress();
  out += "data: [";
  bool first = true;
  for (const auto& e : events_) {
    if (!first) out += ',';
    first = false;
    out += e->frame;
  }
  out += "]\n\n";
  events_.clear();
}

}  // namespace velmorin::bridge
