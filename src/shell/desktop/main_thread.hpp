#pragma once
// Work handed to the GTK main thread from any thread, run there in the order it was
// given. GTK may only be touched from that thread; every other thread goes through here.
// Once the main loop has ended (close), nothing more runs and every waiter is released
// with no value, so no thread ever waits on a loop that is gone.
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>

namespace velmorin::shell::desktop {

class MainThread {
 public:
  // Made on the thread that runs the GTK main loop.
  MainThread();
  ~MainThread();  // close()s
  MainThread(const MainThread&) = delete;
  MainThread& operator=(const MainThread&) = delete;

  bool onMainThread() const;

  // Queues `work`; false, with `work` dropped, once closed. Called on the main thread it
  // is queued as well, never run inline, so a caller never re-enters itself.
  bool post(std::function<void()> work);

  // Runs `start` on the main thread with a completion function, which any thread may call
  // once, later (a dialog's answer); returns the value it was given. Nothing when the loop
  // ended first. On the main thread itself the loop is iterated while waiting.
  template <typename R>
  std::optional<R> await(std::function<void(std::function<void(R)>)> start);

  // Runs `fn` on the main thread and returns its result; nothing when the loop ended
  // before it ran.
  template <typename F>
  auto call(F fn) -> std::optional<std::invoke_result_t<F>> {
    using R = std::invoke_result_t<F>;
    return await<R>([fn = std::move(fn)](std::function<void(R)> done) mutable { done(fn()); });
  }

  // On the main thread, once its loop has ended: drops what is still queued and releases
  // every waiter. Later posts are refused.
  void close();

 private:
  struct State {
    std::mutex mu;
    std::condition_variable cv;
    std::deque<std::function<void()>> queue;
    bool scheduled = false;
    bool closed = false;
    std::thread::id mainId;
  };
  static int drain(void* state);
  // Iterates the main loop once, waiting for an event.
  static void iterate();

  std::shared_ptr<State> state_;
};

template <typename R>
std::optional<R> MainThread::await(std::function<void(std::function<void(R)>)> start) {
  struct Slot {
    std::optional<R> value;
  };
  auto slot = std::make_shared<Slot>();
  auto state = state_;
  std::function<void(R)> done = [slot, state](R value) {
    std::lock_guard lock(state->mu);
    if (!slot->value) slot->value.emplace(std::move(value));
    state->cv.notify_all();
  };
  auto ready = [&] { return slot->value.has_value() || state->closed; };
  if (onMainThread()) {
    {
      std::lock_guard lock(state->mu);
      if (state->closed) return std::nullopt;
    }
    start(done);
    for (;;) {
      {
        std::lock_guard lock(state->mu);
        if (ready()) break;
      }
      iterate();
    }
  } else {
    if (!post([start = std::move(start), done] { start(done); })) return std::nullopt;
    std::unique_lock lock(state->mu);
    state->cv.wait(lock, ready);
  }
  std::lock_guard lock(state->mu);
  return slot->value;
}

}  // namespace velmorin::shell::desktop
