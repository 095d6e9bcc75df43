/*
 * Fans emitted events out to the subscribed pages and gathers those that come close together into
 * one message. Emit builds an event once and pushes it into the subscribers' queues under the
 * hub's lock; a writer then collects it, through TakeMessage after a wake or by blocking in
 * NextMessage. A waker runs with the subscriber's lock held, and under Emit the hub's too, so
 * calling back into either would deadlock.
 */
#include "bridge/event_hub.hpp"

#include <algorithm>

namespace velmorin::bridge {

namespace {
// A batch this large goes out without waiting for the rest of the window.
constexpr size_t kFullBatch = 512;
// How many events wait for the first page; later ones before it are dropped.
constexpr size_t kHeldBeforeFirst = 256;
}  // namespace

// A subscriber already closed reports true: only an overflow makes Emit remove it.
bool Subscriber::deliver(const EventPtr& e) {
  std::lock_guard lock(mu_);
  if (closed_) return true;
  bool wasEmpty = queue_.empty();
  if (!queue_.Push(e)) {
    queue_.Clear();
    closed_ = true;
    wake();
    return false;
  }
  // The window runs from the oldest queued event, so later ones cannot extend it: with 15 ms,
  // events at 0 and 10 ms are both due at 15 ms.
  if (wasEmpty) firstQueuedAt_ = Clock::now();
  // The writer needs waking only to start a batch or to cut a large one short.
  if (wasEmpty || queue_.size() == kFullBatch) wake();
  return true;
}

void Subscriber::wake() {
  cv_.notify_all();
  if (waker_) waker_();
}

void Subscriber::SetWaker(std::function<void()> wake) {
  std::lock_guard lock(mu_);
  waker_ = std::move(wake);
}

Subscriber::Next Subscriber::TakeMessage(std::string& out, Clock::time_point now,
                                         Clock::time_point* until) {
  std::lock_guard lock(mu_);
  if (closed_) return Next::Closed;
  if (queue_.empty()) return Next::Idle;
  if (queue_.size() < kFullBatch && now < firstQueuedAt_ + batchWindow_) {
    *until = firstQueuedAt_ + batchWindow_;
    return Next::Wait;
  }
  queue_.TakeMessage(out);
  return Next::Message;
}

void Subscriber::close() {
  std::lock_guard lock(mu_);
  closed_ = true;
  queue_.Clear();
  wake();
}

Subscriber::Next Subscriber::NextMessage(std::string& out, std::chrono::milliseconds idle) {
  std::unique_lock lock(mu_);
  if (!cv_.wait_for(lock, idle, [&] { return closed_ || !queue_.empty(); })) return Next::Idle;
  if (!closed_) {
    // Running out of time here is the normal end of the window; at least one event is already
    // queued.
    cv_.wait_until(lock, firstQueuedAt_ + batchWindow_,
                   [&] { return closed_ || queue_.size() >= kFullBatch; });
  }
  if (closed_) return Next::Closed;
  queue_.TakeMessage(out);
  return Next::Message;
}

void EventHub::Emit(std::string_view name, std::string_view payloadJson) {
  std::lock_guard lock(mu_);
  if (subscribers_.empty()) {
    if (!hadSubscriber_ && !closed_ && beforeFirst_.size() < kHeldBeforeFirst) {
      beforeFirst_.push_back(makeEvent(name, payloadJson));
    }
    return;
  }
  auto event = makeEvent(name, payloadJson);
  std::erase_if(subscribers_, [&](const auto& s) { return !s->deliver(event); });
}

std::shared_ptr<Subscriber> EventHub::Subscribe() {
  auto s = std::make_shared<Subscriber>(options_.queueCapacity, options_.batchWindow);
  std::function<void()> first;
  {
    std::lock_guard lock(mu_);
    if (closed_) {
      s->close();
      return s;
    }
    subscribers_.push_back(s);
    if (!hadSubscriber_) {
      hadSubscriber_ = true;
      // Copied under the lock but run after its release, so the hook may itself call Emit.
      first = onFirst_;
      // Held events are queued before the lock is released, so a concurrent Emit cannot get ahead
      // of them.
      for (const auto& e : beforeFirst_) s->deliver(e);
      beforeFirst_.clear();
      beforeFirst_.shrink_to_fit();
    }
  }
  if (first) first();
  return s;
}

void EventHub::Unsubscribe(const std::shared_ptr<Subscriber>& s) {
  {
    std::lock_guard lock(mu_);
    std::erase(subscribers_, s);
  }
  s->close();
}

void EventHub::SetFirstSubscriberHook(std::function<void()> onFirst) {
  std::lock_guard lock(mu_);
  onFirst_ = std::move(onFirst);
}

void EventHub::Close() {
  std::lock_guard lock(mu_);
  closed_ = true;
  for (auto& s : subscribers_) s->close();
  subscribers_.clear();
}

size_t EventHub::SubscriberCount() const {
  std::lock_guard lock(mu_);
  return subscribers_.size();
}

}  // namespace velmorin::bridge
