#pragma once
// Pieces both kinds of run share: the per-file report and the byte callback.
#include <functional>
#include <string>
#include <string_view>

#include "copier/copy_file.hpp"
#include "copier/ctx_reader.hpp"
#include "copier/decide.hpp"
#include "copier/events.hpp"
#include "copier/progress.hpp"

namespace velmorin::copier {

// Calls onFile with one event per handled file. The event is kept and refilled, so a run
// of a million files does not build a million events.
class fileReporter {
 public:
  fileReporter(const std::string& taskID, const FileFunc& onFile) : onFile_(onFile) {
    if (onFile_) ev_.TaskID = taskID;
  }

  void report(std::string_view relPath, model::FileAction action, int64_t size,
              std::string_view error = {}) {
    if (!onFile_) return;
    ev_.RelPath.assign(relPath);
    ev_.Action = action;
    ev_.Size = size;
    ev_.Error.assign(error);
    ev_.At = model::Moment::now();
    onFile_(ev_);
  }

 private:
  const FileFunc& onFile_;
  FileEvent ev_;
};

// What stands at a target path: anything there counts, a folder too, with its
// modification time; nothing there gives the zero moment. A symbolic link is never
// looked through: it is `link`.
struct TargetState {
  bool exists = false;
  bool link = false;
  model::Moment time;
  bool regular = false;
  int64_t size = 0;

  // Whether this is a whole copy of a source file of that size and time, as a finished
  // copy leaves it.
  bool holdsCopyOf(int64_t srcSize, const model::Moment& srcTime) const {
    return regular && size == srcSize && time.unixSeconds == srcTime.unixSeconds &&
           time.nanos == srcTime.nanos;
  }
};
TargetState lookTarget(const FileAt& target);

// Carries out actCopy (src over dst, with srcTime; src must still be srcSize bytes long
// unless that is -1) or actCopyBack (dst over src, with the target's time). dst is on the
// target side, where no link is opened; the source side follows links only with
// followSrcLinks; with verify, the copy is read back and compared before it is moved into
// place (either way). A transient failure is tried again (withRetries). Leaves what
// copyFileAt leaves.
Status carryOut(Decision d, const RunContext& ctx, const FileAt& src, bool followSrcLinks,
                const FileAt& dst, const model::Moment& srcTime, int64_t srcSize,
                const TargetState& target, const ByteFunc& onBytes, bool verify);

// Runs copy, and again after a short wait (at most three times more) while it fails in a
// way that may pass by itself (errTransient()) and the run is not cancelled. Each failed
// attempt has left nothing behind (copyFileAt's promise).
Status withRetries(const RunContext& ctx, const std::function<Status()>& copy);

// The run's byte callback: counts the bytes into BytesDone and emits when due.
inline ByteFunc byteCounter(progressTracker& tracker) {
  return [&tracker](int64_t n) {
    tracker.p.BytesDone += n;
    tracker.throttled();
  };
}

}  // namespace velmorin::copier
