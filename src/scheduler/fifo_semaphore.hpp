#pragma once
// A counting semaphore that hands its slots out first come, first served. A place in the
// line is taken with Enqueue (cheap, never blocks), which fixes the order; Wait then
// blocks until that place is at the head and a slot is free. A place that will never be
// waited for is given back with Abandon so that the line moves on.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <set>

namespace velmorin::scheduler {

class FifoSemaphore {
 public:
  using Ticket = uint64_t;

  explicit FifoSemaphore(int slots) : free_(slots) {}

  Ticket Enqueue();
  void Wait(Ticket t);
  void Abandon(Ticket t);
  void Release();

 private:
  void skipAbandonedLocked();

  std::mutex mu_;
  std::condition_variable cv_;
  int free_;
  Ticket next_ = 0;     // the next ticket to hand out
  Ticket serving_ = 0;  // the ticket at the head of the line
  std::set<Ticket> abandoned_;
};

}  // namespace velmorin::scheduler
