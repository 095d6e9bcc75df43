#pragma once
// Hands every emitted event to each connected page. Emitting never waits for a page: each
// connection has its own bounded queue (see EventQueue), and a connection whose queue
// overflows is dropped from the hub, so its stream ends and the page reconnects.
// A connection's writer collects the events that come close together into one message.
// Events emitted before any page has connected (the recovery offer of a start with no page
// open yet) are held, up to a bound, and go to the first page that connects.
// A task's file events go only to the streams that watch that task (EmitWatched): each
// stream has an id of its own, which its page names when it says which task it shows.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/event_queue.hpp"

namespace velmorin::bridge {

// One page connection's side of the hub. A connection served asynchronously sets a waker
// and takes messages when woken; a reader with a thread of its own may block in
// NextMessage instead.
class Subscriber {
 public:
  using Clock = std::chrono::steady_clock;

  Subscriber(std::string id, size_t capacity, std::chrono::milliseconds batchWindow)
      : id_(std::move(id)), queue_(capacity), batchWindow_(batchWindow) {}

  // What the stream's page names it by; unique among the hub's streams.
  const std::string& id() const { return id_; }

  enum class Next { Message, Wait, Idle, Closed };

  // Called on the emitting thread, with the subscriber's lock held, whenever TakeMessage
  // has something new to say: a batch started or filled, or the stream is to end. It must
  // only hand the work on (post it), never take a message itself. Events queued before
  // the waker was set are not announced: take once after setting it.
  void SetWaker(std::function<void()> wake);

  // Never blocks. Message: every queued event appended to `out` as one message. Wait:
  // events are queued but their batch window is open until `*until`. Idle: nothing queued.
  // Closed: the stream is to end.
  Next TakeMessage(std::string& out, Clock::time_point now, Clock::time_point* until);

  // Waits up to `idle` for an event, then up to the batch window for more that come
  // close behind it, and appends them as one message to `out`. Idle: nothing came.
  // Closed: the stream is to end.
  Next NextMessage(std::string& out, std::chrono::milliseconds idle);

 private:
  friend class EventHub;
  // False when the queue overflowed: the subscriber is then dropped.
  bool deliver(const EventPtr& e);
  void close();
  void wake();  // with mu_ held

  const std::string id_;
  std::string watched_;  // the task whose file events it takes; guarded by the hub's lock
  std::mutex mu_;
  std::condition_variable cv_;
  std::function<void()> waker_;
  EventQueue queue_;
  std::chrono::milliseconds batchWindow_;
  Clock::time_point firstQueuedAt_;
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
  // Sends the event only to the streams that watch `taskId`; nothing is held for a later
  // page.
  void EmitWatched(std::string_view taskId, std::string_view name, std::string_view payloadJson);
  // Whether any open stream watches `taskId`. Cheap while no stream watches any task, so a
  // run may ask before it encodes each file's event.
  bool Watched(std::string_view taskId) const;
  // The stream `streamId` now takes the file events of `taskId` alone ("": of none). False
  // when no open stream has that id.
  bool Watch(std::string_view streamId, std::string_view taskId);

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
  // Drops a subscriber whose queue overflowed or that went away; with mu_ held.
  void forgetLocked(std::shared_ptr<Subscriber> s);

  std::vector<std::shared_ptr<Subscriber>> subscribers_;
  uint64_t lastId_ = 0;
  std::atomic<size_t> watching_{0};  // subscribers with a watched task
  std::vector<EventPtr> beforeFirst_;
  std::function<void()> onFirst_;
  bool hadSubscriber_ = false;
  bool closed_ = false;
};

}  // namespace velmorin::bridge
