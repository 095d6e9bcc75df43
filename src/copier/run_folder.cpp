// The folder run: scan the source, build the target's folders, then handle every file in
// scan order, recording each outcome in the task before telling anyone about it.
#include <optional>
#include <string_view>
#include <tuple>
#include <unordered_set>
#include <utility>

#include "base/paths.hpp"
#include "base/text.hpp"
#include "base/utf8.hpp"
#include "copier/case_twins.hpp"
#include "copier/copy_pipeline.hpp"
#include "copier/decide.hpp"
#include "copier/filter.hpp"
#include "copier/folder_tree.hpp"
#include "copier/fs.hpp"
#include "copier/run.hpp"
#include "copier/run_outcomes.hpp"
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

// One run of a folder task over its scan: the target's folders first (prepare), then every
// file in scan order (handle), small ones on the pipeline's workers while the run's own
// thread decides on the next, each outcome recorded in scan order.
class folderRun {
 public:
  // Over the scan of the task's source, made before: the progress is timed from here.
  folderRun(const RunContext& ctx, model::Task& task, Control& ctrl, const EmitFunc& emit,
            const FileDoneFunc& onFileDone, const FileFunc& onFile, const RunSeams& seams,
            FolderScan scan)
      : ctx_(ctx),
        task_(task),
        ctrl_(ctrl),
        seams_(seams),
        scan_(std::move(scan)),
        tracker_(task.ID, emit, seams.clock),
        p_(tracker_.p),
        tree_(task.TargetDir),
        sources_(task.SourceDir, TempSide::source),
        outcomes_(task, tracker_, onFile, onFileDone),
        onBytes_(byteCounter(tracker_)),
        mode_(task.Options.Mode.value()),
        verify_(task.Options.Verify) {}

  Status run();

 private:
  Status prepare();
  // Looks again at each recorded target after a stop under an earlier run.
  void recheckRecorded();
  // Handles entry i: skips it when done, else fails it early, copies it here or hands it to
  // the pipeline. An error ends the run, with every copy in flight recorded first.
  std::optional<Error> handle(size_t i);
  std::optional<Error> record(size_t i, Decision d, Status st);
  // Takes back the oldest copy in flight and records it.
  std::optional<Error> takeBack();
  // Takes back and records every copy in flight; the first error that ends the run comes
  // back after all of them are in.
  std::optional<Error> drain();
  // The error the run ends on once the copies in flight are in: an error among them wins.
  Error endWith(Error err);
  // Takes back the copies in flight, then asks whether the next file may start: their
  // error, else a pause asked for while they were recorded.
  std::optional<Error> settle();
  // Records a file that fails before anything is copied, once the files ahead are in.
  std::optional<Error> failEarly(size_t i, std::string_view key, std::string_view why);

  const RunContext& ctx_;
  model::Task& task_;
  Control& ctrl_;
  const RunSeams& seams_;
  FolderScan scan_;
  progressTracker tracker_;
  ProgressPayload& p_;
  std::vector<char> done_;
  int64_t doneFiles_ = 0, doneBytes_ = 0;
  folderTree tree_;
  std::vector<char> twins_;  // marks of the names that fold alike, where the target folds case
  // Sources are opened through their held folders, as targets are: a folder swapped for a
  // link since the scan leads nowhere outside the source.
  folderTree sources_;
  outcomeRecorder outcomes_;
  size_t left_ = 0;  // room for every key this run can add
  const ByteFunc onBytes_;
  const model::CompareMode mode_;
  const bool verify_;
  std::string src_, dst_;
  bool copied_ = false, copiedBack_ = false;
  // Whether the folder of the last file looked at was made by this run (then empty of
  // anything but this run's own files, whose names differ).
  std::string lastFolder_;
  bool lastFolderMade_ = false;
  // Small files are copied on worker threads while this thread decides on the next ones.
  std::optional<copyPipeline> pipeline_;
};

Status folderRun::prepare() {
  const auto& entries = scan_.entries;
  task_.FilteredOut = scan_.filteredOut;
  task_.Verified = 0;

  std::tie(doneFiles_, doneBytes_) = markDone(scan_, task_, done_);
  p_.FilesTotal = static_cast<int64_t>(entries.size());
  for (const auto& e : entries) p_.BytesTotal += e.Size;
  p_.FilesDone = doneFiles_;
  p_.BytesDone = doneBytes_;

  for (const auto& rel : scan_.dirs) {
    if (auto err = ctrl_.waitWhilePaused(ctx_)) return fail(std::move(*err));
    // The files below a folder with an unusable name, or below a link, fail one by one.
    if (!base::isValidUtf8(rel) || !hostRefusedElement(rel).empty()) continue;
    if (auto st = tree_.makeDir(rel); !st) {
      if (st.error().is(errLinkInTarget())) continue;
      std::string prefix(texts::CreateDir);
      prefix += rel;
      prefix += ": ";
      return fail(Error::wrap(prefix, st.error()));
    }
  }

  // Where the target folds letter case, the later of two names that fold alike is not
  // copied: both would land on one file.
  if (auto root = tree_.openDir("");
      root &&
      (seams_.targetFoldsCase ? *seams_.targetFoldsCase : foldsCase(*root, task_.TargetDir))) {
    twins_ = markCaseTwins(entries);
  }
  outcomes_.start();
  if (ctrl_.recheckDone) recheckRecorded();
  // Room for every key this run can add, made at the first one (an untouched list stays
  // absent), so appending never moves the recorded keys.
  left_ = entries.size() - static_cast<size_t>(doneFiles_);
  return {};
}

// A run cut off by a stop under it (a crash, a power cut) recorded files whose data may
// not have reached the disk: each recorded file is handled again unless its target is a
// whole copy of the source as scanned. Its key stays recorded once.
void folderRun::recheckRecorded() {
  std::string path;
  for (size_t i = 0; i < scan_.entries.size(); ++i) {
    if (done_[i] != 1) continue;
    const Entry& e = scan_.entries[i];
    const auto [folder, leaf] = folderAndLeaf(e.RelPath);
    auto dir = tree_.openDir(folder);
    if (dir) base::joinPath(path, task_.TargetDir, e.RelPath);
    if (dir && lookTarget(FileAt{*dir, leaf, path}).holdsCopyOf(e.Size, e.ModTime)) continue;
    done_[i] = kRecordedAgain;
    p_.FilesDone = --doneFiles_;
    p_.BytesDone = doneBytes_ -= e.Size;
  }
}

// Records the outcome of entry i, in scan order. A copy that failed because the run was
// cancelled, or found the disk full, is not recorded: the run ends on its error.
std::optional<Error> folderRun::record(size_t i, Decision d, Status st) {
  const Entry& e = scan_.entries[i];
  p_.CurrentFile.assign(e.RelPath);
  if (!st) {
    if (auto err = ctx_.Err()) return err;
    if (st.error().is(errTargetFull())) return Error(std::string(texts::TargetFull));
    outcomes_.failed(e.RelPath, e.RelPath, e.Size, st.error().message());
  } else {
    if (done_[i] != kRecordedAgain) outcomes_.doneKey(e.RelPath, left_);
    // The done total grows by this file alone, which also drops the bytes counted for
    // earlier failed attempts: no sum over the recorded keys per file.
    p_.FilesDone = ++doneFiles_;
    p_.BytesDone = doneBytes_ += e.Size;
    if (d != actSkip) {
      // Counted before the file is reported, so whoever hears of it finds it counted.
      if (verify_) ++task_.Verified;
      outcomes_.copied(e.RelPath, e.Size);
      copied_ = true;
      copiedBack_ |= d == actCopyBack;
    }
  }
  outcomes_.handled();
  return std::nullopt;
}

std::optional<Error> folderRun::takeBack() {
  auto job = pipeline_->takeOldest();
  p_.BytesDone += job.moved;
  return record(job.entry, actCopy, std::move(job.result));
}

std::optional<Error> folderRun::drain() {
  std::optional<Error> first;
  while (!pipeline_->empty()) {
    auto err = takeBack();
    if (err && !first) first = std::move(err);
  }
  return first;
}

Error folderRun::endWith(Error err) {
  auto ended = drain();
  return ended ? std::move(*ended) : std::move(err);
}

std::optional<Error> folderRun::settle() {
  if (auto err = drain()) return err;
  return ctrl_.waitWhilePaused(ctx_);
}

std::optional<Error> folderRun::failEarly(size_t i, std::string_view key, std::string_view why) {
  if (auto err = drain()) return err;
  outcomes_.failed(key, key, scan_.entries[i].Size, why);
  outcomes_.handled();
  return std::nullopt;
}

std::optional<Error> folderRun::handle(size_t i) {
  if (auto err = ctrl_.waitWhilePaused(ctx_)) return endWith(std::move(*err));
  if (done_[i] == 1) return std::nullopt;
  const Entry& e = scan_.entries[i];
  if (!base::isValidUtf8(e.RelPath)) {
    // Its key could not be written as it is: recorded under a readable stand-in.
    return failEarly(i, base::toValidUtf8(e.RelPath), texts::NameNotUtf8);
  }
  if (std::string_view bad = hostRefusedElement(e.RelPath); !bad.empty()) {
    std::string why(texts::WindowsBadName);
    why += bad;
    return failEarly(i, e.RelPath, why);
  }
  if (!twins_.empty() && twins_[i]) {
    std::string why(texts::CaseOnlyTwin);
    why += e.RelPath;
    return failEarly(i, e.RelPath, why);
  }
  base::joinPath(dst_, task_.TargetDir, e.RelPath);
  scan_.absPath(e, src_);

  const auto [folder, leaf] = folderAndLeaf(e.RelPath);
  Status st;
  Decision d = actCopy;
  auto srcDir = sources_.openDir(folder);
  Result<int> dir = srcDir ? tree_.openDir(folder) : Result<int>(fail(std::move(srcDir.error())));
  if (!dir) {
    st = fail(std::move(dir.error()));
  } else {
    const FileAt source{*srcDir, leaf, src_};
    const FileAt target{*dir, leaf, dst_};
    if (folder != lastFolder_) {
      lastFolder_.assign(folder);
      lastFolderMade_ = tree_.made(folder);
    }
    const TargetState state = lastFolderMade_ ? TargetState{} : lookTarget(target);
    if (!state.link) d = decide(mode_, e.ModTime, state.time, state.exists);
    const bool small = !state.link && d == actCopy && e.Size <= kPipelinedSize;
    if (small && pipeline_->full()) {
      auto err = takeBack();
      if (!err) err = ctrl_.waitWhilePaused(ctx_);
      if (err) return endWith(std::move(*err));
    }
    // The copy holds both its folders open itself: the trees may move on to the next
    // folder while it runs. Without descriptors to spare, the file is copied here.
    int heldSrc = small ? holdDir(*srcDir) : -1;
    const int held = heldSrc >= 0 ? holdDir(*dir) : -1;
    if (held < 0 && heldSrc >= 0) releaseDir(std::exchange(heldSrc, -1));
    if (held >= 0) {
      copyPipeline::Job job;
      job.entry = i;
      job.src = src_;
      job.srcDir = heldSrc;
      job.dir = held;
      job.leaf = leaf;
      job.dst = dst_;
      job.srcTime = e.ModTime;
      job.srcSize = e.Size;
      job.verify = verify_;
      pipeline_->push(std::move(job));
      return std::nullopt;
    }
    // Anything else waits for the files ahead to be recorded, and a large copy has the
    // run's thread to itself, its bytes counted as they move.
    if (auto err = settle()) return err;
    p_.CurrentFile.assign(e.RelPath);
    if (state.link) {
      st = fail(errLinkInTarget());
    } else if (d == actSkip) {
      outcomes_.skipped(e.RelPath, e.RelPath, e.Size, done_[i] != kRecordedAgain);
    } else {
      st = carryOut(d, ctx_, source, false, target, e.ModTime, e.Size, state, onBytes_, verify_);
    }
  }
  if (auto err = drain()) return err;
  return record(i, d, std::move(st));
}

Status folderRun::run() {
  if (auto st = prepare(); !st) return st;
  if (verify_) {
    pipeline_.emplace(ctx_, copyPipeline::verifyingWorkers(), copyPipeline::verifyingWindow());
  } else {
    pipeline_.emplace(ctx_, copyPipeline::defaultWorkers(), copyPipeline::defaultWindow());
  }
  for (size_t i = 0; i < scan_.entries.size(); ++i) {
    if (auto err = handle(i)) return fail(std::move(*err));
  }
  if (auto err = drain()) return fail(std::move(*err));
  // "done" is said only once what the run copied is on the disk.
  if (copied_) {
    std::vector<std::string> written{task_.TargetDir};
    if (copiedBack_) written.push_back(task_.SourceDir);
    flushVolumes(written);
  }
  p_.CurrentFile.clear();
  tracker_.force();
  return {};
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
  if (base::hasNul(task.SourceDir) || base::hasNul(task.TargetDir)) {
    return fail(std::string(texts::BadPathChar));
  }
  auto scan = ScanFolder(task.SourceDir, &*filter);
  if (!scan) return fail(Error::wrap(texts::ScanSource, scan.error()));
  return folderRun(ctx, task, ctrl, emit, onFileDone, onFile, seams, std::move(*scan)).run();
}

}  // namespace velmorin::copier
