#include "copier/copy_pipeline.hpp"

#include "copier/fs.hpp"

#include <algorithm>
#include <system_error>

namespace velmorin::copier {

copyPipeline::copyPipeline(const RunContext& ctx, size_t workers, size_t window)
    : ctx_(ctx), workers_(workers), window_(std::max<size_t>(window, 1)) {}

copyPipeline::~copyPipeline() {
  {
    std::unique_lock lock(mu_);
    ended_.wait(lock, [&] {
      return std::none_of(jobs_.begin(), jobs_.end(),
                          [](const Slot& s) { return s.state == State::copying; });
    });
    closing_ = true;
    // Jobs never begun let go of their folders.
    for (auto& s : jobs_) {
      if (s.state == State::waiting) {
        releaseDir(s.job.srcDir);
        releaseDir(s.job.dir);
      }
    }
  }
  started_.notify_all();
  for (auto& t : threads_) t.join();
}

size_t copyPipeline::defaultWorkers() {
  const unsigned cores = std::thread::hardware_concurrency();
  return cores < 2 ? 0 : std::min<size_t>(cores, 4);
}

size_t copyPipeline::defaultWindow() {
  const size_t workers = defaultWorkers();
  return workers == 0 ? 1 : 8 * workers;
}

size_t copyPipeline::verifyingWorkers() { return 4 * std::max<size_t>(defaultWorkers(), 1); }

size_t copyPipeline::verifyingWindow() { return 8 * verifyingWorkers(); }

void copyPipeline::push(Job job) {
  {
    std::lock_guard lock(mu_);
    jobs_.push_back({std::move(job), State::waiting});
  }
  if (workers_ == 0) {
    copy(jobs_.back());
    return;
  }
  // One worker more for each job that may wait, up to the set number.
  if (threads_.size() < workers_ && threads_.size() < jobs_.size()) {
    try {
      threads_.emplace_back([this] { work(); });
      return;
    } catch (const std::system_error&) {
      // No thread to be had: the workers there are take the job; without any, it is copied here.
      if (threads_.empty()) {
        copy(jobs_.back());
        return;
      }
    }
  }
  started_.notify_one();
}

copyPipeline::Job copyPipeline::takeOldest() {
  std::unique_lock lock(mu_);
  ended_.wait(lock, [&] { return jobs_.front().state == State::ended; });
  Job job = std::move(jobs_.front().job);
  jobs_.pop_front();
  return job;
}

void copyPipeline::copy(Slot& slot) {
  Job& job = slot.job;
  // The bytes are counted into the job alone and reach the run when it takes the job back.
  const ByteFunc onBytes = [&moved = job.moved](int64_t n) { moved += n; };
  const char* srcName = job.srcDir == kWholePath ? job.src.c_str() : job.leaf.c_str();
  Status result = withRetries(ctx_, [&] {
    return copyFileAt(ctx_, FileAt{job.srcDir, srcName, job.src}, false,
                      FileAt{job.dir, job.leaf.c_str(), job.dst}, job.srcTime, onBytes,
                      {job.srcSize, TempSide::target, job.verify});
  });
  releaseDir(job.srcDir);
  releaseDir(job.dir);
  std::lock_guard lock(mu_);
  job.result = std::move(result);
  slot.state = State::ended;
  ended_.notify_all();
}

void copyPipeline::work() {
  std::unique_lock lock(mu_);
  for (;;) {
    Slot* slot = nullptr;
    started_.wait(lock, [&] {
      if (closing_) return true;
      for (auto& s : jobs_) {
        if (s.state == State::waiting) {
          slot = &s;
          return true;
        }
      }
      return false;
    });
    if (!slot) return;
    slot->state = State::copying;
    lock.unlock();
    copy(*slot);
    lock.lock();
  }
}

}  // namespace velmorin::copier
