/*
 * Hands each event to the subscribers it is meant for, one queue per subscriber, so a slow page
 * holds up neither the emitter nor the other pages. A writer takes queued events in batches,
 * either by blocking in NextMessage or by calling TakeMessage when its waker runs. A subscriber
 * whose queue refuses an event is closed and forgotten. The hub's lock is taken before a
 * subscriber's, never the other way round.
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

// False means this event overflowed the queue and the caller must forget the subscriber. One
// closed earlier swallows the event and answers true.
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
  // Only the first event of a batch starts the window, so a steady flow cannot put off sending.
  if (wasEmpty) firstQueuedAt_ = Clock::now();
  // The writer needs waking only to start a batch or to cut a large one short.
  if (wasEmpty || queue_.size() == kFullBatch) wake();
  return true;
}

// Runs with mu_ held, so a waker must not call back into the subscriber; the connection's waker
// only posts to its own thread.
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
  // With a 50 ms window and a first event at 0, a call at 20 answers Wait until 50, unless 512
  // events are queued by then.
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
  // The first wait ends at the first event; the second lets the batch fill. Both release the lock,
  // so closed_ is checked again afterwards.
  if (!closed_) {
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
    // Events are held only until the first page ever subscribes; once it has, those emitted while
    // no page is open are lost.
    if (!hadSubscriber_ && !closed_ && beforeFirst_.size() < kHeldBeforeFirst) {
      beforeFirst_.push_back(makeEvent(name, payloadJson));
    }
    return;
  }
  auto event = makeEvent(name, payloadJson);
  for (size_t i = 0; i < subscribers_.size();) {
    if (subscribers_[i]->deliver(event)) {
      ++i;
    } else {
      // The next subscriber moves into slot i, so i stays.
      forgetLocked(subscribers_[i]);
    }
  }
}

void EventHub::EmitWatched(std::string_view taskId, std::string_view name,
                           std::string_view payloadJson) {
  // The counter spares unwatched events the lock. An empty id would match every subscriber that
  // watches nothing.
  if (taskId.empty() || watching_.load(std::memory_order_acquire) == 0) return;
  std::lock_guard lock(mu_);
  EventPtr event;
  for (size_t i = 0; i < subscribers_.size();) {
    auto& s = subscribers_[i];
    if (s->watched_ != taskId) {
      ++i;
      continue;
    }
    if (!event) event = makeEvent(name, payloadJson);
    if (s->deliver(event)) {
      ++i;
    } else {
      forgetLocked(s);
    }
  }
}

bool EventHub::Watched(std::string_view taskId) const {
  if (taskId.empty() || watching_.load(std::memory_order_acquire) == 0) return false;
  std::lock_guard lock(mu_);
  return std::any_of(subscribers_.begin(), subscribers_.end(),
                     [&](const auto& s) { return s->watched_ == taskId; });
}

bool EventHub::Watch(std::string_view streamId, std::string_view taskId) {
  std::lock_guard lock(mu_);
  for (auto& s : subscribers_) {
    if (s->id() != streamId) continue;
    // The counter holds subscribers, not tasks: moving from task "a" to "b" leaves it alone.
    if (s->watched_.empty() != taskId.empty()) {
      if (taskId.empty()) {
        watching_.fetch_sub(1, std::memory_order_acq_rel);
      } else {
        watching_.fetch_add(1, std::memory_order_acq_rel);
      }
    }
    s->watched_ = taskId;
    return true;
  }
  return false;
}

// Needs mu_ held. Takes `s` by value because callers pass an element of the very vector it erases
// from.
void EventHub::forgetLocked(std::shared_ptr<Subscriber> s) {
  auto it = std::find(subscribers_.begin(), subscribers_.end(), s);
  if (it == subscribers_.end()) return;
  if (!(*it)->watched_.empty()) watching_.fetch_sub(1, std::memory_order_acq_rel);
  subscribers_.erase(it);
}

std::shared_ptr<Subscriber> EventHub::Subscribe() {
  std::function<void()> first;
  std::shared_ptr<Subscriber> s;
  {
    std::lock_guard lock(mu_);
    s = std::make_shared<Subscriber>(std::to_string(++lastId_), options_.queueCapacity,
                                     options_.batchWindow);
    if (closed_) {
      s->close();
      return s;
    }
    subscribers_.push_back(s);
    if (!hadSubscriber_) {
      hadSubscriber_ = true;
      first = onFirst_;
      // Replayed under the hub's lock, so held events come before newer ones.
      for (const auto& e : beforeFirst_) s->deliver(e);
      beforeFirst_.clear();
      beforeFirst_.shrink_to_fit();
    }
  }
  // Called after the lock is released, so the hook may itself emit, and the new subscriber
  // receives it.
  if (first) first();
  return s;
}

void EventHub::Unsubscribe(const std::shared_ptr<Subscriber>& s) {
  {
    std::lock_guard lock(mu_);
    forgetLocked(s);
  }
  s->close();
}

// Has to be set before the first Subscribe; a later hook never runs.
void EventHub::SetFirstSubscriberHook(std::function<void()> onFirst) {
  std::lock_guard lock(mu_);
  onFirst_ = std::move(onFirst);
}

void EventHub::Close() {
  std::lock_guard lock(mu_);
  closed_ = true;
  for (auto& s : subscribers_) s->close();
  subscribers_.clear();
  // The list is already empty, so a later Unsubscribe finds nothing and cannot take the counter
  // below zero.
  watching_.store(0, std::memory_order_release);
}

size_t EventHub::SubscriberCount() const {
  std::lock_guard lock(mu_);
  return subscribers_.size();
}

}  // namespace velmorin::bridge
