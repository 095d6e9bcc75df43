#include "shell/desktop/main_thread.hpp"

#include <glib.h>

#include <atomic>

namespace velmorin::shell::desktop {

namespace {
// The idle source's data crosses from the posting thread to the main thread inside GLib.
// This release/acquire pair states that hand-over in C++ terms, so the thread checker,
// which cannot see into GLib, knows the data was written before it is read.
std::atomic<unsigned> handedOver{0};
}  // namespace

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
    auto* data = new std::shared_ptr<State>(state_);
    handedOver.fetch_add(1, std::memory_order_release);
    g_idle_add_full(G_PRIORITY_DEFAULT, &MainThread::drain, data,
                    [](gpointer p) { delete static_cast<std::shared_ptr<State>*>(p); });
  }
  return true;
}

int MainThread::drain(void* p) {
  handedOver.load(std::memory_order_acquire);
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
