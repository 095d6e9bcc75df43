#pragma once
// copyPipeline copies small files on a few worker threads while the run's own thread goes
// on deciding and recording. Jobs start in the order they are pushed and their results are
// taken back in that same order, so a run records its files in scan order as before; only
// the copying overlaps. Workers are started at the first push, so a run without small
// files to copy starts no thread. The run context cancels the copies in flight; pausing is
// the run's affair: it stops pushing and takes back what is in flight.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "copier/run_context.hpp"
#include "copier/run_support.hpp"

namespace velmorin::copier {

class copyPipeline {
 public:
  // What one worker copies: the source `leaf` in the open folder `srcDir` (kWholePath: the
  // source is reached by its whole path `src`) over the target `leaf` in the open folder
  // `dir` (both from holdDir, handed over to the job and let go once its copy ends); `src`
  // and `dst` are their whole paths. The source must still be srcSize bytes long (-1: any).
  struct Job {
    size_t entry = 0;  // the run's own index, handed back untouched
    std::string src;
    int srcDir = kWholePath;
    int dir = kWholePath;
    std::string leaf;
    std::string dst;
    model::Moment srcTime;
    int64_t srcSize = -1;
    bool verify = false;  // read back and compared before it takes the target's name
    Status result;
    int64_t moved = 0;  // bytes the copy moved, also when it then failed
  };

  // At most `window` jobs in flight, copied by up to `workers` threads; with none, each job
  // is copied at once on the thread that pushes it.
  copyPipeline(const RunContext& ctx, size_t workers, size_t window);
  ~copyPipeline();  // waits for the jobs in flight, then ends the workers
  copyPipeline(const copyPipeline&) = delete;
  copyPipeline& operator=(const copyPipeline&) = delete;

  bool full() const { return jobs_.size() >= window_; }
  bool empty() const { return jobs_.empty(); }
  // Starts job; the pipeline must not be full.
  void push(Job job);
  // Waits for the oldest job in flight to end and hands it back; the pipeline must not be empty.
  Job takeOldest();

  // Workers for this machine: one per core, at most four; none on a single core, where
  // handing each file to another thread only adds the switches between them.
  static size_t defaultWorkers();
  // Jobs in flight for that many workers: enough that none waits for the run's thread.
  static size_t defaultWindow();
  // Workers and window for verified copies, which spend most of their time waiting for the
  // disk to take each file and give it back: four times as many keep the disk busy.
  static size_t verifyingWorkers();
  static size_t verifyingWindow();

 private:
  enum class State { waiting, copying, ended };
  struct Slot {
    Job job;
    State state = State::waiting;
  };
  void work();
  // Copies the slot's job on the calling thread and marks it ended.
  void copy(Slot& slot);

  const RunContext& ctx_;
  const size_t workers_, window_;
  std::mutex mu_;
  std::condition_variable started_;  // a job waits, or the workers are to end
  std::condition_variable ended_;    // a job ended
  std::deque<Slot> jobs_;            // in push order; a deque keeps the others in place
  std::vector<std::thread> threads_;
  bool closing_ = false;
};

}  // namespace velmorin::copier
