#pragma once
// The run context: a cancellation token that any thread may cancel, once and for good.
// Contexts form a tree; cancelling a context cancels every context derived from it
// (the scheduler derives each run's context from its own base context).
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "base/error.hpp"

namespace velmorin::copier {

// The single cancellation error; recognise it with err.is(Canceled()).
const Error& Canceled();

class RunContext {
 public:
  // A fresh root context, not cancelled.
  static RunContext Background();
  // A context cancelled when this one is, or when cancelled itself.
  RunContext Derive() const;

  // Cancels this context and everything derived from it; may be called from any thread,
  // more than once.
  void Cancel() const;
  bool Cancelled() const { return state_->cancelled.load(std::memory_order_acquire); }
  // No error until cancelled, then the cancellation error.
  std::optional<Error> Err() const;

 private:
  struct State {
    std::atomic<bool> cancelled{false};
    std::mutex mu;  // guards children
    std::vector<std::weak_ptr<State>> children;
  };
  explicit RunContext(std::shared_ptr<State> s) : state_(std::move(s)) {}
  static void cancelState(const std::shared_ptr<State>& s);
  std::shared_ptr<State> state_;
};

}  // namespace velmorin::copier
