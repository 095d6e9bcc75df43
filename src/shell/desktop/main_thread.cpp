#include "shell/desktop/main_thread.hpp"

#include <glib.h>

namespace velmorin::shell::desktop {

MainThread::MainThread() : state_(std::make_shared<State>()) {
  state_->mainId = std::this_thread::get_id();
}

MainThread::~MainThread() { close(); }

bool MainThread::onMainThread() const { return std::this_thread::get_id() == state_->mainId; }

bool MainThread::post(std::function<void()> work) {
  std::lock_guard lock(state_->mu);
  if (state_->closed) return false;
  state_->queue.push_back(std::move(work));
  // One idle source drains the whole queue, which keeps the order of the posts.
  if (!state_->scheduled) {
    state_->scheduled = true;
    g_idle_add_full(
        G_PRIORITY_DEFAULT, &MainThread::drain, new std::shared_ptr<State>(state_),
        [](gpointer p) { delete static_cast<std::shared_ptr<State>*>(p); });
  }
  return true;
}

int MainThread::drain(void* p) {
  auto& state = *static_cast<std::shared_ptr<State>*>(p);
  for (;;) {
    std::function<void()> work;
    {
      std::lock_guard lock(state->mu);
      if (state->closed || state->queue.empty()) {
        state->scheduled = false;
        return G_SOURCE_REMOVE;
      }
      work = std::move(state->queue.front());
      state->queue.pop_front();
    }
    work();
  }
}

void MainThread::iterate() { g_main_context_iteration(nullptr, TRUE); }

void MainThread::close() {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(state_->mu);
    state_->closed = true;
    dropped.swap(state_->queue);
    state_->cv.notify_all();
  }
}

}  // namespace velmorin::shell::desktop
