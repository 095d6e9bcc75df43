#pragma once
// The two kinds of run. Each handles its task's files in order, records every finished
// file in the task (the run owns the task while it lasts and changes it in place), and
// returns nothing when all files were handled (failed ones included), errPaused() when it
// stopped on the pause flag, the cancellation error when cancelled, or another error.
// Absent (empty) callbacks are not called; all callbacks run on the calling thread.
#include <optional>

#include "copier/control.hpp"
#include "copier/events.hpp"
#include "copier/progress.hpp"
#include "copier/run_context.hpp"
#include "model/task.hpp"

namespace velmorin::copier {

Status RunFolder(const RunContext& ctx, model::Task& task, Control& ctrl, const EmitFunc& emit,
                 const FileDoneFunc& onFileDone, const FileFunc& onFile);

Status RunFiles(const RunContext& ctx, model::Task& task, Control& ctrl, const EmitFunc& emit,
                const FileDoneFunc& onFileDone, const FileFunc& onFile);

// What a test may set in place of the system's own answers.
struct RunSeams {
  NanoClock clock;                      // paces progress emissions; empty: the steady clock
  std::optional<bool> targetFoldsCase;  // empty: probed on the target folder
};
Status RunFolder(const RunContext& ctx, model::Task& task, Control& ctrl, const EmitFunc& emit,
                 const FileDoneFunc& onFileDone, const FileFunc& onFile, const RunSeams& seams);

// The same runs with the clock that paces progress emissions given (tests drive it).
Status RunFolder(const RunContext& ctx, model::Task& task, Control& ctrl, const EmitFunc& emit,
                 const FileDoneFunc& onFileDone, const FileFunc& onFile, const NanoClock& clock);
Status RunFiles(const RunContext& ctx, model::Task& task, Control& ctrl, const EmitFunc& emit,
                const FileDoneFunc& onFileDone, const FileFunc& onFile, const NanoClock& clock);

}  // namespace velmorin::copier
