#pragma once
// Control is the handle through which other threads pause or cancel one running task.
// The run asks waitWhilePaused at every directory and file boundary; it never blocks.
#include <atomic>
#include <functional>
#include <optional>

#include "copier/run_context.hpp"

namespace velmorin::copier {

// The single "paused" error; recognise it with err.is(errPaused()).
const Error& errPaused();

struct Control {
  std::function<void()> Cancel;  // cancels the run context; any thread, more than once
  std::atomic<bool> paused{false};
  // Set before the run starts when the task was cut off by a stop under a run (stored
  // "interrupted"): what it recorded as done may not have reached the disk, so each recorded
  // file's target is compared with its source before it is skipped.
  bool recheckDone = false;
  // Set by the user's cancel of the run, as against a stop of the whole program.
  std::atomic<bool> cancelledByUser{false};

  void SetPaused(bool p) { paused.store(p, std::memory_order_release); }
  bool Paused() const { return paused.load(std::memory_order_acquire); }

  // The cancellation error once ctx is cancelled (tested first), else errPaused() when
  // paused, else nothing.
  std::optional<Error> waitWhilePaused(const RunContext& ctx) const;
};

}  // namespace velmorin::copier
