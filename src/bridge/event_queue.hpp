#pragma once
// The events waiting for one page connection, in emission order. The queue is bounded:
// when it fills, the queued "task:progress" events are coalesced per task (only the newest
// counter state of a task matters); other events are never dropped, so a queue that is
// still full after coalescing overflows and its connection is to be closed. A message
// taken from the queue likewise carries only the newest progress event of each task.
#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

namespace velmorin::bridge {

// One emitted event, encoded once and shared by every connection's queue.
struct Event {
  std::string name;
  std::string frame;     // ["name",payload]: one element of a message's array
  size_t payloadAt = 0;  // where the payload starts in frame
};
using EventPtr = std::shared_ptr<const Event>;

EventPtr makeEvent(std::string_view name, std::string_view payloadJson);

class EventQueue {
 public:
  explicit EventQueue(size_t capacity) : capacity_(capacity < 1 ? 1 : capacity) {}

  // False, with the event not queued, when the queue is full even after coalescing.
  bool Push(EventPtr event);
  bool empty() const { return events_.empty(); }
  size_t size() const { return events_.size(); }
  size_t capacity() const { return capacity_; }
  // Appends one Server-Sent Events message holding the queued events in order (of each
  // task's progress events the newest, in its place), `data: [frame,frame,...]` and a blank
  // line, and empties the queue.
  void TakeMessage(std::string& out);
  void Clear() { events_.clear(); }

 private:
  void coalesceProgress();

  size_t capacity_;
  std::deque<EventPtr> events_;
};

}  // namespace velmorin::bridge
