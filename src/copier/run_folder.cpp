// The folder run: scan the source, build the target's folders, then handle every file in
// scan order, recording each outcome in the task before telling anyone about it.
#include <string_view>
#include <unordered_set>

#include "copier/copy_pipeline.hpp"
#include "copier/decide.hpp"
#include "copier/filter.hpp"
#include "copier/fs.hpp"
#include "copier/run.hpp"
#include "copier/run_support.hpp"
#include "copier/scan.hpp"
#include "copier/target_tree.hpp"
#include "copier/texts.hpp"
#include "model/utf8.hpp"

namespace velmorin::copier {
namespace {

// Files up to this size are copied on the pipeline's workers; a larger one is copied on
// the run's own thread with nothing beside it, its bytes counted as they move.
constexpr int64_t kPipelinedSize = 256 << 10;

// Marks the entries whose keys the task already lists as done (the done set is fixed for
// the whole run) and returns their number and total size. One hashed lookup per entry.
std::pair<int64_t, int64_t> markDone(const FolderScan& scan, const model::Task& task,
                                     std::vector<char>& done) {
  done.assign(scan.entries.size(), 0);
  if (!task.DoneKeys || task.DoneKeys->empty()) return {0, 0};
  std::unordered_set<std::string_view> keys;
  keys.reserve(task.DoneKeys->size());
  for (const auto& k : *task.DoneKeys) keys.insert(k);
  int64_t files = 0, bytes = 0;
  for (size_t i = 0; i < scan.entries.size(); ++i) {
    if (!keys.contains(scan.entries[i].RelPath)) continue;
    done[i] = 1;
    ++files;
    bytes += scan.entries[i].Size;
  }
  return {files, bytes};
}

}  // namespace

Status RunFolder(const RunContext& ctx, model::Task& task, Control& ctrl, const EmitFunc& emit,
                 const FileDoneFunc& onFileDone, const FileFunc& onFile) {
  return RunFolder(ctx, task, ctrl, emit, onFileDone, onFile, NanoClock());
}

Status RunFolder(const RunContext& ctx, model::Task& task, Control& ctrl, const EmitFunc& emit,
                 const FileDoneFunc& onFileDone, const FileFunc& onFile, const NanoClock& clock) {
  auto filter = ParseFilter(task.Options.IncludeExt, task.Options.ExcludeExt);
  if (!filter) return fail(std::move(filter.error()));
  if (hasNul(task.SourceDir) || hasNul(task.TargetDir)) return fail(std::string(texts::BadPathChar));
  auto scan = ScanFolder(task.SourceDir, &*filter);
  if (!scan) return fail(Error::wrap(texts::ScanSource, scan.error()));
  const auto& entries = scan->entries;

  std::vector<char> done;
  auto [doneFiles, doneBytes] = markDone(*scan, task, done);
  progressTracker tracker(task.ID, emit, clock);
  auto& p = tracker.p;
  p.FilesTotal = static_cast<int64_t>(entries.size());
  for (const auto& e : entries) p.BytesTotal += e.Size;
  p.FilesDone = doneFiles;
  p.BytesDone = doneBytes;

  targetTree tree(task.TargetDir);
  for (const auto& rel : scan->dirs) {
    if (auto err = ctrl.waitWhilePaused(ctx)) return fail(std::move(*err));
    // The files below a folder with an unusable name, or below a link, fail one by one.
    if (!model::isValidUtf8(rel)) continue;
    if (auto st = tree.makeDir(rel); !st) {
      if (st.error().is(errLinkInTarget())) continue;
      std::string prefix(texts::CreateDir);
      prefix += rel;
      prefix += ": ";
      return fail(Error::wrap(prefix, st.error()));
    }
  }

  if (!task.FailedKeys) task.FailedKeys.emplace();
  // Room for every key this run can add, made at the first one (an untouched list stays
  // absent), so appending never moves the recorded keys.
  const size_t left = entries.size() - static_cast<size_t>(doneFiles);
  fileReporter reporter(task.ID, onFile);
  const ByteFunc onBytes = byteCounter(tracker);
  const std::string_view mode = task.Options.Mode;
  std::string src, dst;

  // Records the outcome of entry i, in scan order. A copy that failed because the run was
  // cancelled is not recorded: its error comes back.
  auto record = [&](size_t i, Decision d, Status st) -> std::optional<Error> {
    const Entry& e = entries[i];
    p.CurrentFile.assign(e.RelPath);
    if (!st) {
      if (auto err = ctx.Err()) return err;
      (*task.FailedKeys)[e.RelPath] = st.error().message();
      reporter.report(e.RelPath, ActionFailed, e.Size, st.error().message());
    } else {
      if (!task.DoneKeys) task.DoneKeys.emplace();
      if (task.DoneKeys->capacity() == task.DoneKeys->size()) {
        task.DoneKeys->reserve(task.DoneKeys->size() + left);
      }
      task.DoneKeys->push_back(e.RelPath);
      // The done total grows by this file alone, which also drops the bytes counted for
      // earlier failed attempts: no sum over the recorded keys per file.
      p.FilesDone = ++doneFiles;
      p.BytesDone = doneBytes += e.Size;
      if (d != actSkip) reporter.report(e.RelPath, ActionCopied, e.Size);
    }
    tracker.force();
    if (onFileDone) onFileDone();
    return std::nullopt;
  };

  // Small files are copied on worker threads while this thread decides on the next ones.
  copyPipeline pipeline(ctx, copyPipeline::defaultWorkers(), copyPipeline::defaultWindow());
  // Takes back the oldest copy in flight and records it.
  auto takeBack = [&]() -> std::optional<Error> {
    auto job = pipeline.takeOldest();
    p.BytesDone += job.moved;
    return record(job.entry, actCopy, std::move(job.result));
  };
  // Takes back and records every copy in flight; the first cancellation met comes back
  // after all of them are in.
  auto drain = [&]() -> std::optional<Error> {
    std::optional<Error> first;
    while (!pipeline.empty()) {
      auto err = takeBack();
      if (err && !first) first = std::move(err);
    }
    return first;
  };
  // Ends the run on err once the copies in flight are in; a cancellation among them wins.
  auto stop = [&](Error err) -> Status {
    auto cancelled = drain();
    return fail(std::move(cancelled ? *cancelled : err));
  };
  // Takes back the copies in flight, then asks whether the next file may start: their
  // cancellation, else a pause asked for while they were recorded.
  auto settle = [&]() -> std::optional<Error> {
    if (auto err = drain()) return err;
    return ctrl.waitWhilePaused(ctx);
  };

  // Whether the folder of the last file looked at was made by this run (then empty of
  // anything but this run's own files, whose names differ).
  std::string lastFolder;
  bool lastFolderMade = false;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (auto err = ctrl.waitWhilePaused(ctx)) return stop(std::move(*err));
    if (done[i]) continue;
    const Entry& e = entries[i];
    if (!model::isValidUtf8(e.RelPath)) {
      if (auto err = drain()) return fail(std::move(*err));
      // Its key could not be written as it is: recorded under a readable stand-in.
      const std::string key = model::toValidUtf8(e.RelPath);
      (*task.FailedKeys)[key] = texts::NameNotUtf8;
      reporter.report(key, ActionFailed, e.Size, texts::NameNotUtf8);
      tracker.force();
      if (onFileDone) onFileDone();
      continue;
    }
    joinPath(dst, task.TargetDir, e.RelPath);

    const size_t slash = e.RelPath.rfind('/');
    const std::string_view folder =
        slash == std::string::npos ? std::string_view() : std::string_view(e.RelPath).substr(0, slash);
    const char* leaf = e.RelPath.c_str() + (slash == std::string::npos ? 0 : slash + 1);
    Status st;
    Decision d = actCopy;
    if (auto dir = tree.openDir(folder); !dir) {
      st = fail(std::move(dir.error()));
    } else {
      const FileAt target{*dir, leaf, dst};
      if (folder != lastFolder) {
        lastFolder.assign(folder);
        lastFolderMade = tree.made(folder);
      }
      const TargetState state = lastFolderMade ? TargetState{} : lookTarget(target);
      if (!state.link) d = decide(mode, e.ModTime, state.time, state.exists);
      const bool small = !state.link && d == actCopy && e.Size <= kPipelinedSize;
      if (small && pipeline.full()) {
        auto err = takeBack();
        if (!err) err = ctrl.waitWhilePaused(ctx);
        if (err) return stop(std::move(*err));
      }
      // The copy holds its folder open itself: the tree may move on to the next folder
      // while it runs. Without a descriptor to spare, the file is copied here.
      if (const int held = small ? holdDir(*dir) : -1; held >= 0) {
        copyPipeline::Job job;
        job.entry = i;
        scan->absPath(e, job.src);
        job.dir = held;
        job.leaf = leaf;
        job.dst = dst;
        job.srcTime = e.ModTime;
        pipeline.push(std::move(job));
        continue;
      }
      // Anything else waits for the files ahead to be recorded, and a large copy has the
      // run's thread to itself, its bytes counted as they move.
      if (auto err = settle()) return fail(std::move(*err));
      p.CurrentFile.assign(e.RelPath);
      if (state.link) {
        st = fail(errLinkInTarget());
      } else if (d == actSkip) {
        if (!task.SkippedKeys) task.SkippedKeys.emplace();
        task.SkippedKeys->push_back(e.RelPath);
        reporter.report(e.RelPath, ActionSkipped, e.Size);
      } else {
        scan->absPath(e, src);
        st = carryOut(d, ctx, FileAt{kWholePath, src.c_str(), src}, false, target, e.ModTime,
                      state, onBytes);
      }
    }
    if (auto err = drain()) return fail(std::move(*err));
    if (auto err = record(i, d, std::move(st))) return fail(std::move(*err));
  }
  if (auto err = drain()) return fail(std::move(*err));
  p.CurrentFile.clear();
  tracker.force();
  return {};
}

}  // namespace velmorin::copier
