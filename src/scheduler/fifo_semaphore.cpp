#include "scheduler/fifo_semaphore.hpp"

namespace velmorin::scheduler {

FifoSemaphore::Ticket FifoSemaphore::Enqueue() {
  std::lock_guard lock(mu_);
  return next_++;
}

void FifoSemaphore::skipAbandonedLocked() {
  while (!abandoned_.empty() && *abandoned_.begin() == serving_) {
    abandoned_.erase(abandoned_.begin());
    ++serving_;
  }
}

void FifoSemaphore::Wait(Ticket t, const std::function<bool()>& ready) {
  std::unique_lock lock(mu_);
  cv_.wait(lock, [&] { return serving_ == t && free_ > 0 && ready(); });
  --free_;
  ++serving_;
  skipAbandonedLocked();
  // The next in line may find a slot free as well.
  cv_.notify_all();
}

void FifoSemaphore::Abandon(Ticket t) {
  std::lock_guard lock(mu_);
  abandoned_.insert(t);
  skipAbandonedLocked();
  cv_.notify_all();
}

void FifoSemaphore::Release() {
  std::lock_guard lock(mu_);
  ++free_;
  cv_.notify_all();
}

void FifoSemaphore::Wake() {
  // Under the lock: a head that has just found its condition false is already waiting
  // by the time this notifies, so it cannot miss the change.
  std::lock_guard lock(mu_);
  cv_.notify_all();
}

}  // namespace velmorin::scheduler
