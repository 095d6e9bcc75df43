#pragma once
// The scheduler's ports bound to the real parts: the task store, the copy engine and the
// operating system's shutdown. Each adapter only forwards; it keeps no state of its own.
#include "scheduler/ports.hpp"

namespace velmorin::store {
class Store;
}

namespace velmorin::scheduler {

class StoreTaskStore final : public TaskStore {
 public:
  explicit StoreTaskStore(store::Store& store) : store_(store) {}
  std::optional<model::Task> Get(std::string_view id) override;
  bool Update(std::string_view id, const std::function<bool(model::Task&)>& change) override;
  Status Flush() override;
  std::vector<model::Task> List() override;
  // Read in place: the scan asks every second, and copying whole tasks would copy their key
  // lists too.
  std::vector<TaskBrief> Briefs() override;

 private:
  store::Store& store_;
};

class CopierEngine final : public Engine {
 public:
  Status RunFolder(const copier::RunContext& ctx, model::Task& task, copier::Control& ctrl,
                   const copier::EmitFunc& emit, const copier::FileDoneFunc& onFileDone,
                   const copier::FileFunc& onFile) override;
  Status RunFiles(const copier::RunContext& ctx, model::Task& task, copier::Control& ctrl,
                  const copier::EmitFunc& emit, const copier::FileDoneFunc& onFileDone,
                  const copier::FileFunc& onFile) override;
};

// `shutdown -P +N` / `shutdown -c` on Linux, shutdown.exe on Windows, through the
// platform library.
class PlatformShutdown final : public ShutdownService {
 public:
  Status ScheduleShutdown(int seconds) override;
  Status AbortShutdown() override;
};

}  // namespace velmorin::scheduler
