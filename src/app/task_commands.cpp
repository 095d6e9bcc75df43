// The task commands of App: creation with validation, listing, run controls, deletion,
// schedule and shutdown choice, the pickers.
#include <algorithm>
#include <string>
#include <unordered_set>

#include "app/app.hpp"
#include "app/definition.hpp"
#include "app/ids.hpp"
#include "app/leftovers.hpp"
#include "app/options.hpp"
#include "app/paths.hpp"
#include "app/texts.hpp"
#include "base/paths.hpp"
#include "base/text.hpp"
#include "copier/filter.hpp"
#include "copier/fs.hpp"
#include "copier/temp_file.hpp"
#include "model/repeat.hpp"
#include "model/task_json.hpp"

namespace velmorin::app {

using base::baseName;
using base::cleanPath;
using base::isAbsPath;
using base::isAtOrBelow;
using base::joinPath;
using base::pathKey;

namespace {

// Characters a new file name may not hold, so that it names one file on every system.
constexpr std::string_view kBadNameChars = "<>:\"/\\|?*";

std::unexpected<Error> failWith(std::string_view prefix, std::string_view detail) {
  std::string text(prefix);
  text += detail;
  return fail(std::move(text));
}

// The refusal `e` of the input `field` under `code`; index: the entry of a list (-1: none).
std::unexpected<Error> refuse(std::string_view code, std::string_view field, const Error& e,
                              int index = -1) {
  return fail(e.concerning({std::string(code), std::string(field), index}));
}
std::unexpected<Error> refuse(std::string_view code, std::string_view field,
                              std::string_view text) {
  return refuse(code, field, Error(std::string(text)));
}
std::unexpected<Error> refuse(std::string_view code, std::string_view field,
                              std::string_view prefix, std::string_view detail) {
  return refuse(code, field, failWith(prefix, detail).error());
}

// The options as stored with a new task: the checked mode and the trimmed lists.
Result<model::CopyOptions> checkedOptions(const model::CopyOptions& o) {
  auto mode = validateOptions(o.Mode, o.ExcludeExt, o.IncludeExt);
  if (!mode) return refuse("badOptions", "options", mode.error());
  return model::CopyOptions{std::move(*mode), std::string(base::trimSpace(o.ExcludeExt)),
                            std::string(base::trimSpace(o.IncludeExt)), o.Verify};
}

// The rule as stored: only the members its kind uses, the weekdays in order. Refused with
// the rule's first fault.
Result<model::RepeatRule> checkedRepeat(const model::RepeatRule& r) {
  if (auto problem = model::repeatProblem(r)) {
    const int index = problem->index;
    switch (problem->fault) {
      case model::RepeatFault::Kind:
        return refuse("repeatKind", "every", texts::BadRepeatKind, r.Every.text());
      case model::RepeatFault::Time:
        return refuse("repeatTime", "at", texts::BadRepeatTime, r.At);
      case model::RepeatFault::NoWeekdays:
        return refuse("noWeekdays", "weekdays", texts::NoWeekdays);
      case model::RepeatFault::WeekdayRange:
        return refuse("weekdayRange", "weekdays", Error(std::string(texts::BadWeekday)), index);
      case model::RepeatFault::WeekdayTwice:
        return refuse("weekdayTwice", "weekdays", Error(std::string(texts::WeekdayTwice)), index);
      case model::RepeatFault::Hours:
        return refuse("repeatHours", "hours", texts::BadRepeatHours);
    }
  }
  model::RepeatRule kept{r.Every, {}, {}, 0};
  if (r.Every == model::RepeatKind::Hourly) {
    kept.Hours = r.Hours;
  } else {
    kept.At = r.At;
  }
  if (r.Every == model::RepeatKind::Weekly) {
    kept.Weekdays = r.Weekdays;
    std::ranges::sort(kept.Weekdays);
  }
  return kept;
}

bool isDir(const std::string& path) {
  auto info = copier::lookup(path);
  return info && info->isDir;
}

Status makeTarget(const std::string& dir, std::string_view field) {
  if (auto s = copier::makeDirs(dir); !s) {
    return refuse("createTarget", field, Error::wrap(texts::CreateTarget, s.error()));
  }
  return {};
}

// Compared as written and as resolved through links: a target reached through a link into
// the source would nest the tree one level deeper on every run.
bool targetInsideSource(const std::string& source, const std::string& target) {
  return isAtOrBelow(source, target) || isAtOrBelow(resolvedPath(source), resolvedPath(target));
}

// A path whose folders Windows' own rules refuse would be made literally through the
// long-path prefix, out of Explorer's reach.
Status checkNames(const std::string& cleaned, std::string_view field) {
  if (auto bad = refusedElement(cleaned)) {
    return refuse("windowsBadName", field, texts::WindowsBadName, *bad);
  }
  return {};
}

// The name of a folder task given none: the source's last element, or "D 盘" for a drive.
std::string folderTaskName(const std::string& source) {
  if (const char drive = windowsDriveRoot(source); drive != '\0') {
    std::string name(1, drive);
    name += texts::DriveTaskNameAfter;
    return name;
  }
  return std::string(baseName(source));
}

// Checks one file-list entry and cleans it in place; its target folder is made only once
// every entry has passed. `targets` holds the keys of the target paths of the entries
// before it.
Status prepareEntry(model::FileItem& item, std::unordered_set<std::string>& targets) {
  // A blank source is a file not chosen, not a relative path.
  const bool blankSource = base::trimSpace(item.SourcePath).empty();
  item.SourcePath = cleanPath(item.SourcePath);
  if (blankSource) return refuse("fileMissing", "sourcePath", texts::FileMissing, item.SourcePath);
  if (!isAbsPath(item.SourcePath)) return refuse("notAbsolute", "sourcePath", texts::NotAbsolute);
  auto info = copier::lookup(item.SourcePath);
  if (!info || info->isDir) {
    return refuse("fileMissing", "sourcePath", texts::FileMissing, item.SourcePath);
  }
  // A FIFO or a device would hold the run up reading it, or never end.
  if (!info->isRegular) {
    return refuse("notRegularFile", "sourcePath", texts::NotRegularFile, item.SourcePath);
  }
  // The copies' temporaries carry the suffix: such a file is one of them, never the user's.
  if (copier::isTempName(baseName(item.SourcePath))) {
    return refuse("tempName", "sourcePath", texts::TempName);
  }

  std::string_view target = base::trimSpace(item.TargetDir);
  if (target.empty()) return refuse("entryTargetEmpty", "targetDir", texts::EntryTargetEmpty);
  item.TargetDir = cleanPath(target);
  if (!isAbsPath(item.TargetDir)) return refuse("notAbsolute", "targetDir", texts::NotAbsolute);
  if (auto s = checkNames(item.TargetDir, "targetDir"); !s) return s;

  item.NewName = std::string(base::trimSpace(item.NewName));
  if (item.NewName.find_first_of(kBadNameChars) != std::string::npos) {
    return refuse("badNewName", "newName", texts::BadNewName, item.NewName);
  }
  // These name the folder itself or its parent, never a file in it.
  if (item.NewName == "." || item.NewName == "..") {
    return refuse("invalidNewName", "newName", texts::InvalidNewName, item.NewName);
  }
  const std::string name =
      item.NewName.empty() ? std::string(baseName(item.SourcePath)) : item.NewName;
  // The name comes from the new name when there is one, else from the source.
  const std::string_view nameField = item.NewName.empty() ? "sourcePath" : "newName";
  // A target at a temporary's name would be taken for a leftover and removed.
  if (copier::isTempName(name)) return refuse("tempName", nameField, texts::TempName);
  if (!copier::hostHoldsName(name)) {
    return refuse("windowsBadName", nameField, texts::WindowsBadName, name);
  }

  // Two entries writing one file would leave only the last copy. The folder is resolved
  // through links; the file itself is replaced by the copy, never followed.
  if (!targets.insert(pathKey(joinPath(resolvedPath(item.TargetDir), name))).second) {
    return refuse("sameTarget", "targetDir", texts::SameTarget, joinPath(item.TargetDir, name));
  }
  return {};
}

// The refusal of entry `index`: the same refusal, told which entry it concerns.
std::unexpected<Error> atEntry(const Error& e, size_t index) {
  const Refusal* r = e.refusal();
  return fail(e.concerning({r != nullptr ? r->code : std::string(),
                            r != nullptr ? r->field : std::string(), static_cast<int>(index)}));
}

}  // namespace

Result<FolderDefinition> checkFolderDefinition(std::string name, std::string_view sourceDir,
                                               std::string_view targetDir,
                                               const model::CopyOptions& options) {
  auto opts = checkedOptions(options);
  if (!opts) return fail(opts.error());
  // The system calls would see a path only up to its NUL, the checks below all of it.
  if (base::hasNul(sourceDir)) return refuse("pathHasNul", "source", texts::PathHasNul);
  if (base::hasNul(targetDir)) return refuse("pathHasNul", "target", texts::PathHasNul);

  // A blank source would clean to ".", the program's own working folder: never what the
  // user meant.
  std::string_view trimmedSource = base::trimSpace(sourceDir);
  if (trimmedSource.empty()) return refuse("sourceMissing", "source", texts::SourceMissing);
  std::string source = cleanPath(trimmedSource);
  // What a relative path names depends on the program's working folder.
  if (!isAbsPath(source)) return refuse("notAbsolute", "source", texts::NotAbsolute);
  if (!isDir(source)) return refuse("sourceMissing", "source", texts::SourceMissing);

  std::string_view trimmedTarget = base::trimSpace(targetDir);
  if (trimmedTarget.empty()) return refuse("targetEmpty", "target", texts::TargetEmpty);
  std::string target = cleanPath(trimmedTarget);
  if (!isAbsPath(target)) return refuse("notAbsolute", "target", texts::NotAbsolute);
  if (auto s = checkNames(target, "target"); !s) return fail(s.error());
  if (targetInsideSource(source, target)) {
    return refuse("targetInsideSource", "target", texts::TargetInsideSource);
  }
  if (auto s = makeTarget(target, "target"); !s) return fail(s.error());

  if (name.empty()) name = folderTaskName(source);
  return FolderDefinition{std::move(name), std::move(source), std::move(target), std::move(*opts)};
}

Result<FilesDefinition> checkFilesDefinition(std::string name, std::vector<model::FileItem> items,
                                             const model::CopyOptions& options) {
  auto opts = checkedOptions(options);
  if (!opts) return fail(opts.error());
  // Every entry, before any other check and before any folder is made.
  for (size_t i = 0; i < items.size(); ++i) {
    const auto& item = items[i];
    const std::string_view field = base::hasNul(item.SourcePath)  ? "sourcePath"
                                   : base::hasNul(item.TargetDir) ? "targetDir"
                                   : base::hasNul(item.NewName)   ? "newName"
                                                                  : "";
    if (!field.empty()) return atEntry(refuse("pathHasNul", field, texts::PathHasNul).error(), i);
  }
  if (items.empty()) return refuse("noFiles", "items", texts::NoFiles);

  std::unordered_set<std::string> targets;
  targets.reserve(items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    if (auto s = prepareEntry(items[i], targets); !s) return atEntry(s.error(), i);
  }
  for (size_t i = 0; i < items.size(); ++i) {
    if (auto s = makeTarget(items[i].TargetDir, "targetDir"); !s) return atEntry(s.error(), i);
  }

  if (name.empty()) {
    name = texts::FilesTaskNameBefore;
    name += std::to_string(items.size());
    name += texts::FilesTaskNameAfter;
  }
  return FilesDefinition{std::move(name), std::move(items), std::move(*opts)};
}

Result<model::Task> App::AddFolderTask(std::string name, std::string_view sourceDir,
                                       std::string_view targetDir,
                                       const model::CopyOptions& options) {
  auto def = checkFolderDefinition(std::move(name), sourceDir, targetDir, options);
  if (!def) return fail(def.error());
  model::Task t;
  t.Name = std::move(def->name);
  t.Type = model::TaskType::Folder;
  t.SourceDir = std::move(def->source);
  t.TargetDir = std::move(def->target);
  t.Options = std::move(def->options);
  t.Status = model::TaskStatus::Pending;
  return keepNewTask(std::move(t));
}

Result<model::Task> App::AddFilesTask(std::string name, std::vector<model::FileItem> items,
                                      const model::CopyOptions& options) {
  auto def = checkFilesDefinition(std::move(name), std::move(items), options);
  if (!def) return fail(def.error());
  model::Task t;
  t.Name = std::move(def->name);
  t.Type = model::TaskType::Files;
  t.Items = std::move(def->items);
  t.Options = std::move(def->options);
  t.Status = model::TaskStatus::Pending;
  return keepNewTask(std::move(t));
}

Result<model::Task> App::keepNewTask(model::Task t) {
  auto newId = newID();
  if (!newId) return fail(newId.error());
  t.ID = std::move(*newId);
  t.CreatedAt = model::Moment::now();
  const std::string id = t.ID;
  store_->Upsert(std::move(t));
  if (auto s = store_->Flush(); !s) {
    // The page is told the task was not made, so it is not kept: the file never held it.
    store_->Delete(id);
    return fail(s.error());
  }
  auto stored = store_->Get(id);
  if (!stored) return fail(std::string(texts::NoSuchTask));  // deleted at once by another call
  return std::move(*stored);
}

std::vector<model::Task> App::ListTasks() const { return store_->List(); }

std::string App::ListTaskRows() const {
  std::string out = "[";
  store_->ForEach([&out](const model::Task& t) {
    if (out.size() > 1) out += ',';
    model::appendTaskRowJson(out, t);
  });
  out += ']';
  return out;
}

Status App::RunTaskNow(std::string_view id) { return sched_->RunNow(id); }
Status App::PauseTask(std::string_view id) { return sched_->Pause(id); }
Status App::ResumeTask(std::string_view id) { return sched_->Resume(id); }
Status App::CancelTask(std::string_view id) { return sched_->Cancel(id); }
Status App::RestartTask(std::string_view id) { return sched_->Restart(id); }
Status App::RetryFailedTask(std::string_view id) { return sched_->RetryFailed(id); }

Status App::DeleteTask(std::string_view id) {
  // Not running is fine: there is simply nothing to cancel.
  (void)sched_->Cancel(id);
  sched_->ForgetFileLog(id);
  // Only the places are read, not the task's key lists.
  std::vector<LeftoverPlace> places;
  store_->ForEach([&](const model::Task& t) {
    if (t.ID == id) places = leftoverPlaces(t);
  });
  if (!store_->Delete(id)) return fail(std::string(texts::NoSuchTask));
  // The run cancelled above removes its own temporary; one it still holds is passed over.
  cleaner_->Add(std::move(places));
  return store_->Flush();
}

std::vector<copier::FileEvent> App::GetTaskFileLog(std::string_view id) const {
  return sched_->FileLog(id);
}

Status App::ScheduleTask(std::string_view id, std::string_view when) {
  std::optional<model::Moment> at;
  if (!base::trimSpace(when).empty()) {
    auto parsed = model::parseRFC3339(when);
    if (!parsed) return fail(Error::wrap(texts::BadTime, parsed.error()));
    at = *parsed;
  }
  bool found = store_->Update(id, [&](model::Task& t) {
    t.ScheduleAt = at;
    // A repeating schedule without its next moment would be no schedule at all.
    if (!at) t.Repeat.reset();
    return true;
  });
  if (!found) return fail(std::string(texts::NoSuchTask));
  return store_->Flush();
}

Status App::SetTaskRepeat(std::string_view id, const std::optional<model::RepeatRule>& repeat) {
  std::optional<model::RepeatRule> rule;
  std::optional<model::Moment> next;
  if (repeat) {
    auto checked = checkedRepeat(*repeat);
    if (!checked) return fail(checked.error());
    rule = std::move(*checked);
    next = model::nextRepeat(*rule, options_.now ? options_.now() : model::Moment::now(),
                             std::nullopt);
  }
  bool found = store_->Update(id, [&](model::Task& t) {
    // Stopping a repeat takes its next moment with it; a one-time moment stays.
    if (rule || t.Repeat) t.ScheduleAt = next;
    t.Repeat = rule;
    return true;
  });
  if (!found) return fail(std::string(texts::NoSuchTask));
  return store_->Flush();
}

Result<bool> App::SetShutdownAfter(std::string_view id, bool on) {
  bool found = store_->Update(id, [&](model::Task& t) {
    t.ShutdownAfter = on;
    return true;
  });
  if (!found) return fail(std::string(texts::NoSuchTask));
  if (auto s = store_->Flush(); !s) return fail(s.error());
  if (!on) return false;
  return moreThanOneUnfinished();
}

bool App::CheckShutdownConflict() const { return moreThanOneUnfinished(); }

bool App::moreThanOneUnfinished() const {
  int unfinished = 0;
  for (const auto& t : store_->List()) {
    if (model::Unfinished(t) && ++unfinished > 1) return true;
  }
  return false;
}

Status App::CancelShutdown() { return shutdownService().AbortShutdown(); }

Result<std::string> App::SelectFolder(std::string_view title) { return host_->SelectFolder(title); }

Result<std::vector<std::string>> App::SelectFiles() {
  return host_->SelectFiles(texts::PickFilesTitle);
}

}  // namespace velmorin::app
