#pragma once
// One live run as its thread sees it: the private task copy, its control and context,
// its place in the slot line, the folders it writes into, and what has reached the stored
// record. Only the run's thread touches it once the run has started (admission fills it
// before that); other runs only read its folders, under writingMu_, while it holds a slot.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "copier/control.hpp"
#include "copier/run_context.hpp"
#include "model/task.hpp"
#include "scheduler/fifo_semaphore.hpp"
#include "scheduler/overlap.hpp"
#include "scheduler/run_mirror.hpp"
#include "scheduler/scheduler.hpp"

namespace velmorin::scheduler {

struct Scheduler::Run {
  Run(uint64_t number, model::Task task, copier::RunContext ctx)
      : number(number),
        id(task.ID),
        task(std::move(task)),
        ctx(std::move(ctx)),
        mirror(this->task) {}

  const uint64_t number;
  const std::string id;
  model::Task task;
  copier::RunContext ctx;
  std::shared_ptr<copier::Control> ctrl;
  FifoSemaphore::Ticket ticket = 0;
  WrittenFolders writes;
  RunMirror mirror;
  bool gone = false;                        // the task was deleted during the run
  bool storedShutdownAfter = false;         // the stored wish, as the latest persist found it
  std::string storedName;                   // the stored name, as the final persist found it
  bool final = false;                       // the next persist is the run's last
  std::vector<model::RunFailure> failures;  // the run's first failures, for its record
};

}  // namespace velmorin::scheduler
