/*
 * Binds the scheduler's engine port to the copy engine's free functions. Task and control go
 * through by reference, so what the engine changes in them is seen by the caller, and its status
 * is returned as it comes.
 */
#include "copier/run.hpp"
#include "scheduler/adapters.hpp"

namespace velmorin::scheduler {

Status CopierEngine::RunFolder(const copier::RunContext& ctx, model::Task& task,
                               copier::Control& ctrl, const copier::EmitFunc& emit,
                               const copier::FileDoneFunc& onFileDone,
                               const copier::FileFunc& onFile) {
  // The copier:: prefix is needed: a bare RunFolder would name this method and call itself without
  // end.
  return copier::RunFolder(ctx, task, ctrl, emit, onFileDone, onFile);
}

Status CopierEngine::RunFiles(const copier::RunContext& ctx, model::Task& task,
                              copier::Control& ctrl, const copier::EmitFunc& emit,
                              const copier::FileDoneFunc& onFileDone,
                              const copier::FileFunc& onFile) {
  return copier::RunFiles(ctx, task, ctrl, emit, onFileDone, onFile);
}

}  // namespace velmorin::scheduler
