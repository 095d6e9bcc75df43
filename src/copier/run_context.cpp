/*
 * Passes cancellation down a tree of shared states. Parents hold their children weakly, so they do
 * not keep them alive. Derive and cancelState work under the same lock, so a new child is either
 * listed before the cancellation takes the list or starts out cancelled.
 */
#include "copier/run_context.hpp"

#include <algorithm>

namespace velmorin::copier {

const Error& Canceled() {
  static const char tag = 0;
  static const Error err = Error::sentinel(&tag, "context canceled");
  return err;
}

RunContext RunContext::Background() { return RunContext(std::make_shared<State>()); }

RunContext RunContext::Derive() const {
  auto child = std::make_shared<State>();
  {
    std::lock_guard lock(state_->mu);
    if (!state_->cancelled.load(std::memory_order_acquire)) {
      // Drop links to children that are gone, so a long-lived base context stays small.
      std::erase_if(state_->children, [](const auto& w) { return w.expired(); });
      state_->children.push_back(child);
      return RunContext(child);
    }
  }
  child->cancelled.store(true, std::memory_order_release);
  return RunContext(child);
}

void RunContext::cancelState(const std::shared_ptr<State>& s) {
  std::vector<std::weak_ptr<State>> children;
  {
    std::lock_guard lock(s->mu);
    // Only the first cancellation gets past this; later ones find the flag set and return.
    if (s->cancelled.exchange(true, std::memory_order_acq_rel)) return;
    children.swap(s->children);
  }
  // The lock is released by now, so the recursion never holds two states' locks at once.
  for (auto& w : children) {
    if (auto c = w.lock()) cancelState(c);
  }
}

void RunContext::Cancel() const { cancelState(state_); }

std::optional<Error> RunContext::Err() const {
  if (Cancelled()) return Canceled();
  return std::nullopt;
}

}  // namespace velmorin::copier
