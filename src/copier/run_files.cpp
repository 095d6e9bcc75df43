// The file-list run: each item is copied into its own folder, under a new name if it has
// one, and marked done in the task the moment it is finished.
#include <string>
#include <unordered_set>
#include <vector>

#include "base/paths.hpp"
#include "base/text.hpp"
#include "copier/decide.hpp"
#include "copier/filter.hpp"
#include "copier/folder_tree.hpp"
#include "copier/fs.hpp"
#include "copier/run.hpp"
#include "copier/run_outcomes.hpp"
#include "copier/run_support.hpp"
#include "copier/texts.hpp"

namespace velmorin::copier {

Status RunFiles(const RunContext& ctx, model::Task& task, Control& ctrl, const EmitFunc& emit,
                const FileDoneFunc& onFileDone, const FileFunc& onFile) {
  return RunFiles(ctx, task, ctrl, emit, onFileDone, onFile, NanoClock());
}

Status RunFiles(const RunContext& ctx, model::Task& task, Control& ctrl, const EmitFunc& emit,
                const FileDoneFunc& onFileDone, const FileFunc& onFile, const NanoClock& clock) {
  auto filter = ParseFilter(task.Options.IncludeExt, task.Options.ExcludeExt);
  if (!filter) return fail(std::move(filter.error()));

  progressTracker tracker(task.ID, emit, clock);
  auto& p = tracker.p;
  const size_t count = task.Items ? task.Items->size() : 0;
  p.FilesTotal = static_cast<int64_t>(count);
  task.FilteredOut = 0;
  task.Verified = 0;
  outcomeRecorder outcomes(task, tracker, onFile, onFileDone);
  outcomes.start();
  // An entry that fails before its copy is counted as handled and reported at once.
  auto failEarly = [&](const std::string& key, std::string_view shown, int64_t size,
                       std::string_view why) {
    outcomes.failed(key, shown, size, why);
    ++p.FilesDone;
  };

  const ByteFunc onBytes = byteCounter(tracker);
  const model::CompareMode mode = task.Options.Mode.value();
  std::string dst;
  // The folders written to, each once, for the flush before "done" (a copy back writes its
  // source's). Hashed: a list may name a folder of its own for each of 100,000 files.
  std::unordered_set<std::string> written;
  auto wrote = [&written](std::string_view folder) { written.emplace(folder); };
  for (size_t i = 0; i < count; ++i) {
    if (auto err = ctrl.waitWhilePaused(ctx)) return fail(std::move(*err));
    model::FileItem& item = (*task.Items)[i];
    const std::string& key = item.SourcePath;
    const std::string_view name = base::baseName(key);
    const std::string_view targetName = base::trimSpace(item.NewName).empty() ? name : item.NewName;
    bool again = false;  // done before, handled again: its keys are recorded already
    if (item.Done) {
      auto info = lookup(key);
      // After a stop under a run, an item done by a copy is handled again unless its target
      // is a whole copy of the source (what was recorded may not have reached the disk).
      bool whole = true;
      if (ctrl.recheckDone && info && !base::hasNul(key) && !base::hasNul(item.TargetDir) &&
          Match(&*filter, key)) {
        base::joinPath(dst, item.TargetDir, targetName);
        whole =
            lookTarget(FileAt{kWholePath, dst.c_str(), dst}).holdsCopyOf(info->size, info->modTime);
      }
      if (whole) {
        if (info) {
          p.BytesTotal += info->size;
          p.BytesDone += info->size;
        }
        ++p.FilesDone;
        continue;
      }
      item.Done = false;
      again = true;
    }
    if (base::hasNul(key) || base::hasNul(item.TargetDir) || base::hasNul(item.NewName)) {
      failEarly(key, name, 0, texts::BadPathChar);
      continue;
    }
    // A copy's temporary is never copied, nor is anything copied under such a name.
    if (isTempName(name) || isTempName(targetName)) {
      failEarly(key, name, 0, texts::TempName);
      continue;
    }
    if (!Match(&*filter, key)) {
      ++task.FilteredOut;
      item.Done = true;
      ++p.FilesDone;
      outcomes.skipped(key, name, 0, true);
      continue;
    }
    auto source = lookup(key);
    if (source && !source->isRegular) {
      // A FIFO or a device could block the run or never end; a folder is no file.
      std::string text(texts::NotRegular);
      text += key;
      source = fail(std::move(text));
    }
    if (!source) {
      failEarly(key, name, 0, source.error().message());
      continue;
    }
    p.BytesTotal += source->size;
    if (auto st = makeDirs(item.TargetDir); !st) {
      failEarly(key, name, source->size, st.error().message());
      continue;
    }

    base::joinPath(dst, item.TargetDir, targetName);
    p.CurrentFile.assign(targetName);
    const FileAt target{kWholePath, dst.c_str(), dst};
    const TargetState state = lookTarget(target);
    Decision d = actCopy;
    Status st;
    if (state.link) {
      st = fail(errLinkInTarget());
    } else {
      d = decide(mode, source->modTime, state.time, state.exists);
      if (d == actSkip) {
        outcomes.skipped(key, name, source->size, !again);
      } else {
        st = carryOut(d, ctx, FileAt{kWholePath, key.c_str(), key}, true, target, source->modTime,
                      source->size, state, onBytes, task.Options.Verify);
      }
    }

    if (!st) {
      if (auto err = ctx.Err()) return fail(std::move(*err));
      // Every later file would fail the same way: the run stops, keeping what it recorded.
      if (st.error().is(errTargetFull())) return fail(std::string(texts::TargetFull));
      outcomes.failed(key, name, source->size, st.error().message());
    } else {
      item.Done = true;
      if (d != actSkip) {
        // Counted before the file is reported, so whoever hears of it finds it counted.
        if (task.Options.Verify) ++task.Verified;
        outcomes.copied(name, source->size);
        wrote(d == actCopyBack ? std::string_view(key).substr(0, key.size() - name.size())
                               : std::string_view(item.TargetDir));
      }
    }
    ++p.FilesDone;
    outcomes.handled();
  }
  // "done" is said only once what the run copied is on the disk.
  flushVolumes(std::vector<std::string>(written.begin(), written.end()));
  p.CurrentFile.clear();
  tracker.force();
  return {};
}

}  // namespace velmorin::copier
