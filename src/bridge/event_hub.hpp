#pragma once
// Hands every emitted event to each connected page. Emitting never waits for a page: each
// connection has its own bounded queue (see EventQueue), and a connection whose queue
// overflows is dropped from the hub, so its stream ends and the page reconnects.
// A connection's writer collects the events that come close together into one message.
// Events emitted before any page has connected (the recovery offer of a start with no page
// open yet) are held, up to a bound, and go to the first page that connects.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/event_queue.hpp"

namespace velmorin::bridge {

// One page connection's side of the hub.
class Subscriber {
 public:
  Subscriber(size_t capacity, std::chrono::milliseconds batchWindow)
      : queue_(capacity), batchWindow_(batchWindow) {}

  enum class Next { Message, Idle, Closed };
  // Waits up to `idle` for an event, then up to the batch window for more that come
  // close behind it, and appends them as one message to `out`. Idle: nothing came.
  // Closed: the stream is to end.
  Next NextMessage(std::string& out, std::chrono::milliseconds idle);

 private:
  friend class EventHub;
  // False when the queue overflowed: the subscriber is then dropped.
  bool deliver(const EventPtr& e);
  void close();

  std::mutex mu_;
  std::condition_variable cv_;
  EventQueue queue_;
  std::chrono::milliseconds batchWindow_;
  std::chrono::steady_clock::time_point firstQueuedAt_;
  bool closed_ = false;
};

class EventHub {
 public:
  struct Options {
    size_t queueCapacity = 4096;
    std::chrono::milliseconds batchWindow{15};
  };
  explicit EventHub(Options options) : options_(options) {}

  void Emit(std::string_view name, std::string_view payloadJson);

  // A new connection. `onFirst` of SetFirstSubscriberHook runs (on this thread) the
  // first time one subscribes. After Close the subscriber comes back already closed.
  std::shared_ptr<Subscriber> Subscribe();
  void Unsubscribe(const std::shared_ptr<Subscriber>& s);
  void SetFirstSubscriberHook(std::function<void()> onFirst);
  // Ends every stream (the page is going away with the program); later subscribers end
  // at once.
  void Close();
  size_t SubscriberCount() const;

 private:
  Options options_;
  mutable std::mutex mu_;  // taken before any subscriber's own lock
  std::vector<std::shared_ptr<Subscriber>> subscribers_;
  std::vector<EventPtr> beforeFirst_;
  std::function<void()> onFirst_;
  bool hadSubscriber_ = false;
  bool closed_ = false;
};

}  // namespace velmorin::bridge
