#pragma once
// The end of a run as the scheduler's status events tell it, for a benchmark that waits
// for it from another thread.
#include <condition_variable>
#include <mutex>
#include <variant>

#include "model/kinds.hpp"
#include "scheduler/events.hpp"

namespace velmorin::bench {

class RunEnd {
 public:
  // Hand every event of the scheduler here; a status other than "running" ends the run.
  void onEvent(const scheduler::EventPayload& p) {
    auto* s = std::get_if<const scheduler::StatusPayload*>(&p);
    if (s == nullptr || (*s)->Status == model::TaskStatus::Running) return;
    std::lock_guard lock(mu_);
    final_ = (*s)->Status;
    cv_.notify_all();
  }
  scheduler::EmitEvent emitter() {
    return [this](std::string_view, const scheduler::EventPayload& p) { onEvent(p); };
  }
  // The status the run ended with; the next wait waits for the next run.
  model::TaskStatus wait() {
    std::unique_lock lock(mu_);
    cv_.wait(lock, [&] { return final_ != model::TaskStatus::Unknown; });
    return std::exchange(final_, model::TaskStatus::Unknown);
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  model::TaskStatus final_ = model::TaskStatus::Unknown;
};

}  // namespace velmorin::bench
