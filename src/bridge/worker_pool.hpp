#pragma once
// A fixed number of threads that run the bridge's blocking work (page calls, folder
// listings, the second-instance handler) away from the thread that serves the
// connections, so a slow method never holds up another connection. Jobs run in the order
// they were posted; a job waits while every thread is busy.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace velmorin::bridge {

class WorkerPool {
 public:
  explicit WorkerPool(size_t threads);
  ~WorkerPool();  // Stop()s
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // False, with the job dropped, once Stop has begun.
  bool Post(std::function<void()> job);
  // Runs every job already posted, then ends the threads.
  void Stop();

 private:
  void work();

  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace velmorin::bridge
