// The folder run: scan the source, build the target's folders, then handle every file in
// scan order, recording each outcome in the task before telling anyone about it.
#include <string_view>
#include <unordered_set>
#include <utility>

#include "base/utf8.hpp"
#include "copier/case_twins.hpp"
#include "copier/copy_pipeline.hpp"
#include "copier/decide.hpp"
#include "copier/filter.hpp"
#include "copier/folder_tree.hpp"
#include "copier/fs.hpp"
#include "copier/run.hpp"
#include "copier/run_support.hpp"
#include "copier/scan.hpp"
#include "copier/texts.hpp"

namespace velmorin::copier {
namespace {

// Files up to this size are copied on the pipeline's workers; a larger one is copied on
// the run's own thread with nothing beside it, its bytes counted as they move.
constexpr int64_t kPipelinedSize = 256 << 10;

// The marks of markDone: 1 done before this run; kRecordedAgain recorded as done before but
// to be handled again (its target is not a whole copy), without recording its key twice.
constexpr char kRecordedAgain = 2;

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

// A relative path's folder ("" for the root) and its name in that folder.
std::pair<std::string_view, const char*> folderAndLeaf(const std::string& rel) {
  const size_t slash = rel.rfind('/');
  if (slash == std::string::npos) return {std::string_view(), rel.c_str()};
  return {std::string_view(rel).substr(0, slash), rel.c_str() + slash + 1};
}

}  // namespace

Status RunFolder(const RunContext& ctx, model::Task& task, Control& ctrl, const EmitFunc& emit,
                 const FileDoneFunc& onFileDone, const FileFunc& onFile) {
  return RunFolder(ctx, task, ctrl, emit, onFileDone, onFile, NanoClock());
}

Status RunFolder(const RunContext& ctx, model::Task& task, Control& ctrl, const EmitFunc& emit,
                 const FileDoneFunc& onFileDone, const FileFunc& onFile, const NanoClock& clock) {
  return RunFolder(ctx, task, ctrl, emit, onFileDone, onFile, RunSeams{clock, std::nullopt});
}

Status RunFolder(const RunContext& ctx, model::Task& task, Control& ctrl, const EmitFunc& emit,
                 const FileDoneFunc& onFileDone, const FileFunc& onFile, const RunSeams& seams) {
  auto filter = ParseFilter(task.Options.IncludeExt, task.Options.ExcludeExt);
  if (!filter) return fail(std::move(filter.error()));
  if (hasNul(task.SourceDir) || hasNul(task.TargetDir))
    return fail(std::string(texts::BadPathChar));
  auto scan = ScanFolder(task.SourceDir, &*filter);
  if (!scan) return fail(Error::wrap(texts::ScanSource, scan.error()));
  const auto& entries = scan->entries;

  std::vector<char> done;
  auto [doneFiles, doneBytes] = markDone(*scan, task, done);
  progressTracker tracker(task.ID, emit, seams.clock);
  auto& p = tracker.p;
  p.FilesTotal = static_cast<int64_t>(entries.size());
  for (const auto& e : entries) p.BytesTotal += e.Size;
  p.FilesDone = doneFiles;
  p.BytesDone = doneBytes;

  folderTree tree(task.TargetDir);
  for (const auto& rel : scan->dirs) {
    if (auto err = ctrl.waitWhilePaused(ctx)) return fail(std::move(*err));
    // The files below a folder with an unusable name, or below a link, fail one by one.
    if (!base::isValidUtf8(rel)) continue;
    if (auto st = tree.makeDir(rel); !st) {
      if (st.error().is(errLinkInTarget())) continue;
      std::string prefix(texts::CreateDir);
      prefix += rel;
      prefix += ": ";
      return fail(Error::wrap(prefix, st.error()));
    }
  }

  // Where the target folds letter case, the later of two names that fold alike is not
  // copied: both would land on one file.
  std::vector<char> twins;
  if (auto root = tree.openDir("");
      root && (seams.targetFoldsCase ? *seams.targetFoldsCase : foldsCase(*root, task.TargetDir))) {
    twins = markCaseTwins(entries);
  }
  // Sources are opened through their held folders, as targets are: a folder swapped for a
  // link since the scan leads nowhere outside the source.
  folderTree sources(task.SourceDir, TempSide::source);

  if (!task.FailedKeys) task.FailedKeys.emplace();
  // A run cut off by a stop under it (a crash, a power cut) recorded files whose data may
  // not have reached the disk: each recorded file is handled again unless its target is a
  // whole copy of the source as scanned. Its key stays recorded once.
  if (ctrl.recheckDone) {
    std::string path;
    for (size_t i = 0; i < entries.size(); ++i) {
      if (done[i] != 1) continue;
      const Entry& e = entries[i];
      const auto [folder, leaf] = folderAndLeaf(e.RelPath);
      auto dir = tree.openDir(folder);
      if (dir) joinPath(path, task.TargetDir, e.RelPath);
      if (dir && lookTarget(FileAt{*dir, leaf, path}).holdsCopyOf(e.Size, e.ModTime)) continue;
      done[i] = kRecordedAgain;
      p.FilesDone = --doneFiles;
      p.BytesDone = doneBytes -= e.Size;
    }
  }
  // Room for every key this run can add, made at the first one (an untouched list stays
  // absent), so appending never moves the recorded keys.
  const size_t left = entries.size() - static_cast<size_t>(doneFiles);
  fileReporter reporter(task.ID, onFile);
  const ByteFunc onBytes = byteCounter(tracker);
  const std::string_view mode = task.Options.Mode;
  std::string src, dst;
  bool copied = false, copiedBack = false;

  // Records the outcome of entry i, in scan order. A copy that failed because the run was
  // cancelled, or found the disk full, is not recorded: the run ends on its error.
  auto record = [&](size_t i, Decision d, Status st) -> std::optional<Error> {
    const Entry& e = entries[i];
    p.CurrentFile.assign(e.RelPath);
    if (!st) {
      if (auto err = ctx.Err()) return err;
      if (st.error().is(errTargetFull())) return Error(std::string(texts::TargetFull));
      (*task.FailedKeys)[e.RelPath] = st.error().message();
      reporter.report(e.RelPath, ActionFailed, e.Size, st.error().message());
    } else {
      if (done[i] != kRecordedAgain) {
        if (!task.DoneKeys) task.DoneKeys.emplace();
        if (task.DoneKeys->capacity() == task.DoneKeys->size()) {
          task.DoneKeys->reserve(task.DoneKeys->size() + left);
        }
        task.DoneKeys->push_back(e.RelPath);
      }
      // The done total grows by this file alone, which also drops the bytes counted for
      // earlier failed attempts: no sum over the recorded keys per file.
      p.FilesDone = ++doneFiles;
      p.BytesDone = doneBytes += e.Size;
      if (d != actSkip) {
        reporter.report(e.RelPath, ActionCopied, e.Size);
        copied = true;
        copiedBack |= d == actCopyBack;
      }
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
  // Takes back and records every copy in flight; the first error that ends the run comes
  // back after all of them are in.
  auto drain = [&]() -> std::optional<Error> {
    std::optional<Error> first;
    while (!pipeline.empty()) {
      auto err = takeBack();
      if (err && !first) first = std::move(err);
    }
    return first;
  };
  // Ends the run on err once the copies in flight are in; an error among them wins.
  auto stop = [&](Error err) -> Status {
    auto ended = drain();
    return fail(std::move(ended ? *ended : err));
  };
  // Takes back the copies in flight, then asks whether the next file may start: their
  // error, else a pause asked for while they were recorded.
  auto settle = [&]() -> std::optional<Error> {
    if (auto err = drain()) return err;
    return ctrl.waitWhilePaused(ctx);
  };
  // Records a file that fails before anything is copied, once the files ahead are in.
  auto failEarly = [&](size_t i, std::string_view key,
                       std::string_view why) -> std::optional<Error> {
    if (auto err = drain()) return err;
    (*task.FailedKeys)[std::string(key)] = why;
    reporter.report(key, ActionFailed, entries[i].Size, why);
    tracker.force();
    if (onFileDone) onFileDone();
    return std::nullopt;
  };

  // Whether the folder of the last file looked at was made by this run (then empty of
  // anything but this run's own files, whose names differ).
  std::string lastFolder;
  bool lastFolderMade = false;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (auto err = ctrl.waitWhilePaused(ctx)) return stop(std::move(*err));
    if (done[i] == 1) continue;
    const Entry& e = entries[i];
    if (!base::isValidUtf8(e.RelPath)) {
      // Its key could not be written as it is: recorded under a readable stand-in.
      if (auto err = failEarly(i, base::toValidUtf8(e.RelPath), texts::NameNotUtf8)) {
        return fail(std::move(*err));
      }
      continue;
    }
    if (!twins.empty() && twins[i]) {
      std::string why(texts::CaseOnlyTwin);
      why += e.RelPath;
      if (auto err = failEarly(i, e.RelPath, why)) return fail(std::move(*err));
      continue;
    }
    joinPath(dst, task.TargetDir, e.RelPath);
    scan->absPath(e, src);

    const auto [folder, leaf] = folderAndLeaf(e.RelPath);
    Status st;
    Decision d = actCopy;
    auto srcDir = sources.openDir(folder);
    Result<int> dir = srcDir ? tree.openDir(folder) : Result<int>(fail(std::move(srcDir.error())));
    if (!dir) {
      st = fail(std::move(dir.error()));
    } else {
      const FileAt source{*srcDir, leaf, src};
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
      // The copy holds both its folders open itself: the trees may move on to the next
      // folder while it runs. Without descriptors to spare, the file is copied here.
      int heldSrc = small ? holdDir(*srcDir) : -1;
      const int held = heldSrc >= 0 ? holdDir(*dir) : -1;
      if (held < 0 && heldSrc >= 0) releaseDir(std::exchange(heldSrc, -1));
      if (held >= 0) {
        copyPipeline::Job job;
        job.entry = i;
        job.src = src;
        job.srcDir = heldSrc;
        job.dir = held;
        job.leaf = leaf;
        job.dst = dst;
        job.srcTime = e.ModTime;
        job.srcSize = e.Size;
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
        if (done[i] != kRecordedAgain) {
          if (!task.SkippedKeys) task.SkippedKeys.emplace();
          task.SkippedKeys->push_back(e.RelPath);
        }
        reporter.report(e.RelPath, ActionSkipped, e.Size);
      } else {
        st = carryOut(d, ctx, source, false, target, e.ModTime, e.Size, state, onBytes);
      }
    }
    if (auto err = drain()) return fail(std::move(*err));
    if (auto err = record(i, d, std::move(st))) return fail(std::move(*err));
  }
  if (auto err = drain()) return fail(std::move(*err));
  // "done" is said only once what the run copied is on the disk.
  if (copied) {
    std::vector<std::string> written{task.TargetDir};
    if (copiedBack) written.push_back(task.SourceDir);
    flushVolumes(written);
  }
  p.CurrentFile.clear();
  tracker.force();
  return {};
}

}  // namespace velmorin::copier
