// The task commands that change or copy an existing task: editing its definition,
// duplicating it, and showing its folders in the file manager.
#include <algorithm>
#include <string>
#include <unordered_set>

#include "app/app.hpp"
#include "app/definition.hpp"
#include "app/leftovers.hpp"
#include "app/texts.hpp"
#include "base/paths.hpp"
#include "base/text.hpp"
#include "copier/fs.hpp"
#include "model/repeat.hpp"
#include "platform/open_folder.hpp"
#include "scheduler/refusal.hpp"
#include "scheduler/texts.hpp"

namespace velmorin::app {

using base::baseName;
using base::cleanPath;
using base::isAbsPath;

namespace {

bool sameEntries(const std::optional<std::vector<model::FileItem>>& stored,
                 const std::vector<model::FileItem>& given) {
  if (!stored || stored->size() != given.size()) return false;
  for (size_t i = 0; i < given.size(); ++i) {
    const auto& a = (*stored)[i];
    const auto& b = given[i];
    if (a.SourcePath != b.SourcePath || a.TargetDir != b.TargetDir || a.NewName != b.NewName) {
      return false;
    }
  }
  return true;
}

// The old mode or filter passed some units over without copying them, and they were
// recorded as done (a folder's skipped files among the done keys, a list's skipped and
// filtered-out entries by their flag): under the new options each is decided again. What
// was copied stays done, since its target is a copy of its source whatever the options.
// The counts the list shows follow: the units passed over are done no more, and the byte
// figures, which would need each of them looked at again, wait for the next run to count
// them (the list's bar follows the file counts meanwhile).
void forgetPassedOver(model::Task& t, bool filterChanged) {
  int64_t forgotten = 0;
  const bool passedOver = t.SkippedKeys && !t.SkippedKeys->empty();
  if (passedOver) {
    const std::unordered_set<std::string_view> passed(t.SkippedKeys->begin(), t.SkippedKeys->end());
    if (t.Items) {
      for (auto& item : *t.Items) {
        if (item.Done && passed.contains(item.SourcePath)) {
          item.Done = false;
          ++forgotten;
        }
      }
    }
    if (t.DoneKeys) {
      model::KeyList kept;
      kept.reserve(t.DoneKeys->size());
      for (std::string_view key : *t.DoneKeys) {
        if (!passed.contains(key)) kept.push_back(key);
      }
      forgotten += static_cast<int64_t>(t.DoneKeys->size() - kept.size());
      *t.DoneKeys = std::move(kept);
    }
  }
  t.SkippedKeys.reset();
  if (forgotten > 0) {
    t.Stats.FilesDone = std::max<int64_t>(0, t.Stats.FilesDone - forgotten);
    t.Stats.BytesDone = 0;
    t.Stats.BytesTotal = 0;
  }
  // A list's entries left out by the filter were among those passed over; a folder's were
  // never listed, and what another filter leaves out is not known before the next scan.
  if (t.Type == model::TaskType::Files ? passedOver : filterChanged) t.FilteredOut = 0;
}

bool sameFilter(const model::CopyOptions& a, const model::CopyOptions& b) {
  return a.ExcludeExt == b.ExcludeExt && a.IncludeExt == b.IncludeExt;
}

// Progress recorded against other files or folders says nothing of the new ones.
void startOver(model::Task& t) {
  model::ResetProgress(t);
  t.Status = model::TaskStatus::Pending;
}

// The folder of a cleaned file path.
std::string folderOf(const std::string& file) {
  return cleanPath(std::string_view(file).substr(0, file.size() - baseName(file).size()));
}

bool isDir(const std::string& path) {
  auto info = copier::lookup(path);
  return info && info->isDir;
}

}  // namespace

Status App::editable(std::string_view id, model::TaskType type) const {
  auto t = store_->Get(id);
  if (!t) return scheduler::refuse("taskNotFound", texts::NoSuchTask);
  if (t->Type != type) return scheduler::refuse("taskTypeFixed", texts::TaskTypeFixed);
  const auto live = sched_->LiveTaskIds();
  if (t->Status == model::TaskStatus::Running || std::ranges::find(live, id) != live.end()) {
    return scheduler::refuse("taskRunning", scheduler::texts::TaskRunning);
  }
  return {};
}

Result<model::Task> App::changeDefinition(std::string_view id, model::TaskType type,
                                          const std::function<bool(model::Task&)>& apply) {
  std::vector<LeftoverPlace> oldPlaces;
  auto changed = sched_->ChangeIdle(id, [&](model::Task& t) -> Result<bool> {
    if (t.Type != type) return scheduler::refuse("taskTypeFixed", texts::TaskTypeFixed);
    auto places = leftoverPlaces(t);
    const bool reset = apply(t);
    if (reset) oldPlaces = std::move(places);
    return reset;
  });
  if (!changed) return fail(changed.error());
  // Temporaries that runs cut short left at the old places belong to no task any more.
  if (!oldPlaces.empty()) cleaner_->Add(std::move(oldPlaces));
  if (auto s = store_->Flush(); !s) return fail(s.error());
  auto stored = store_->Get(id);
  if (!stored) return fail(std::string(texts::NoSuchTask));  // deleted at once by another call
  return std::move(*stored);
}

Result<model::Task> App::UpdateFolderTask(std::string_view id, std::string name,
                                          std::string_view sourceDir, std::string_view targetDir,
                                          const model::CopyOptions& options) {
  if (auto s = editable(id, model::TaskType::Folder); !s) return fail(s.error());
  auto def = checkFolderDefinition(std::move(name), sourceDir, targetDir, options);
  if (!def) return fail(def.error());
  return changeDefinition(id, model::TaskType::Folder, [&def](model::Task& t) {
    const bool moved = t.SourceDir != def->source || t.TargetDir != def->target;
    const bool rejudged = !moved && t.Options != def->options;
    const bool newFilter = !sameFilter(t.Options, def->options);
    t.Name = std::move(def->name);
    t.SourceDir = std::move(def->source);
    t.TargetDir = std::move(def->target);
    t.Options = std::move(def->options);
    if (moved) startOver(t);
    if (rejudged) forgetPassedOver(t, newFilter);
    return moved;
  });
}

Result<model::Task> App::UpdateFilesTask(std::string_view id, std::string name,
                                         std::vector<model::FileItem> items,
                                         const model::CopyOptions& options) {
  if (auto s = editable(id, model::TaskType::Files); !s) return fail(s.error());
  auto def = checkFilesDefinition(std::move(name), std::move(items), options);
  if (!def) return fail(def.error());
  return changeDefinition(id, model::TaskType::Files, [&def](model::Task& t) {
    // The entries' own flags are the task's progress, never the page's.
    const bool moved = !sameEntries(t.Items, def->items);
    const bool rejudged = !moved && t.Options != def->options;
    const bool newFilter = !sameFilter(t.Options, def->options);
    t.Name = std::move(def->name);
    t.Options = std::move(def->options);
    if (moved) {
      t.Items = std::move(def->items);
      startOver(t);
    }
    if (rejudged) forgetPassedOver(t, newFilter);
    return moved;
  });
}

Result<model::Task> App::DuplicateTask(std::string_view id) {
  auto t = store_->Get(id);
  if (!t) return fail(std::string(texts::NoSuchTask));
  t->Name += texts::DuplicateNameAfter;
  startOver(*t);
  if (t->ScheduleAt && *t->ScheduleAt <= now()) {
    // A rule goes on from its next moment after now; a one-time moment that has passed goes.
    t->ScheduleAt = t->Repeat ? model::nextRepeat(*t->Repeat, now(), t->ScheduleAt) : std::nullopt;
    if (!t->ScheduleAt) t->Repeat.reset();
  }
  return keepNewTask(std::move(*t));
}

Status App::OpenTaskFolder(std::string_view id, bool source) {
  auto t = store_->Get(id);
  if (!t) return fail(std::string(texts::NoSuchTask));
  std::string folder;
  if (t->Type != model::TaskType::Files) {
    folder = source ? t->SourceDir : t->TargetDir;
  } else if (t->Items && !t->Items->empty()) {
    const auto& first = t->Items->front();
    folder = source ? folderOf(first.SourcePath) : first.TargetDir;
  }
  if (folder.empty() || base::hasNul(folder) || !isAbsPath(folder) || !isDir(folder)) {
    return fail(std::string(texts::NoSuchFolder) + folder);
  }
  if (auto s = platform::OpenFolder(folder); !s) {
    return fail(Error::wrap(texts::OpenFolderFailed, s.error()));
  }
  return {};
}

}  // namespace velmorin::app
