#pragma once
// A counting semaphore that hands its slots out first come, first served. A place in the
// line is taken with Enqueue (cheap, never blocks), which fixes the order; Wait then
// blocks until that place is at the head and a slot is free. A place that will never be
// waited for is given back with Abandon so that the line moves on.
//
// A waiter may bring a further condition of its own (ready): the head then waits until a
// slot is free and its condition holds, and everyone behind it waits too, as if no slot
// were free. ready is asked under the line's lock, so a lock it takes comes after that one.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>

namespace velmorin::scheduler {

class FifoSemaphore {
 public:
  using Ticket = uint64_t;

  explicit FifoSemaphore(int slots) : free_(slots) {}

  Ticket Enqueue();
  void Wait(Ticket t) {
    Wait(t, [] { return true; });
  }
  // Takes a slot once t heads the line, a slot is free and ready() returns true. ready is
  // asked only in that state and under the line's lock: what it claims when it says yes is
  // claimed together with the slot, before the next in line is asked. Whoever changes what
  // ready depends on calls Wake (Release wakes as well).
  void Wait(Ticket t, const std::function<bool()>& ready);
  void Abandon(Ticket t);
  void Release();
  // Lets the head of the line ask its condition again.
  void Wake();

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
