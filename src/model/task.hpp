#pragma once
// The copy task: the record the user creates, the store keeps, a run fills with progress
// and the page shows. "Absent" and "present but empty" are different states for the key
// lists, the failure map, the item list and the schedule (std::nullopt versus empty).
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "model/key_list.hpp"
#include "model/kinds.hpp"
#include "model/moment.hpp"

namespace velmorin::model {

struct CopyOptions {
  OrText<CompareMode> Mode;
  std::string ExcludeExt;
  std::string IncludeExt;
  // Each copied file is read back from the disk and compared with its source ("verify",
  // written only when true).
  bool Verify = false;
  bool operator==(const CopyOptions&) const = default;
};

struct FileItem {
  std::string SourcePath;
  std::string TargetDir;
  std::string NewName;
  bool Done = false;
  bool operator==(const FileItem&) const = default;
};

struct TaskStats {
  int64_t FilesDone = 0;
  int64_t FilesTotal = 0;
  int64_t BytesDone = 0;
  int64_t BytesTotal = 0;
  bool operator==(const TaskStats&) const = default;
};

using FailureMap = std::map<std::string, std::string>;  // ordered: written in byte order

// A repeating schedule: daily at At, weekly on Weekdays (1-7, Monday 1) at At, or every
// Hours hours counted from the last scheduled moment. Members a kind does not use stay at
// their zero values and are not written.
struct RepeatRule {
  OrText<RepeatKind> Every;  // a kind this program does not know never fires
  std::string At;            // local time of day, "HH:MM"
  std::vector<int64_t> Weekdays;
  int64_t Hours = 0;
  bool operator==(const RepeatRule&) const = default;
};

// What the live run of a task has done so far ("run" in the task file, present only while a
// run is live), so that a run cut short by a crash can still be told in the run history.
struct RunTally {
  Moment Start;
  int64_t Copied = 0;
  int64_t Skipped = 0;
  int64_t Failed = 0;
  int64_t Verified = 0;
  int64_t Bytes = 0;  // of the files copied
  bool operator==(const RunTally&) const = default;
};

struct Task {
  std::string ID;
  std::string Name;
  OrText<TaskType> Type;  // a run of an unknown kind fails
  std::string SourceDir;
  std::string TargetDir;
  std::optional<std::vector<FileItem>> Items;
  CopyOptions Options;
  // The next moment the due-time scan starts the task. A repeating task keeps it at the
  // rule's next moment, advanced by the scan each time one comes.
  std::optional<Moment> ScheduleAt;
  // Absent for a task that does not repeat ("repeat" written only when present).
  std::optional<RepeatRule> Repeat;
  bool ShutdownAfter = false;
  // A status this program does not know is kept as read; such a task counts as finished.
  OrText<TaskStatus> Status;
  int Progress = 0;  // memory only, never in JSON
  std::optional<KeyList> DoneKeys;
  std::optional<KeyList> SkippedKeys;
  std::optional<FailureMap> FailedKeys;
  TaskStats Stats;
  std::string LastError;
  // Source files the extension filter left out in the last run ("filteredOut", written
  // only when not 0): a run that found files but let none through says so.
  int64_t FilteredOut = 0;
  // The live run's tally; absent when no run is live, and then not written.
  std::optional<RunTally> Run;
  // Files the last run copied and found equal to their source when read back; memory only,
  // the run's own count (the run of a task without "verify" leaves it 0).
  int64_t Verified = 0;
  Moment CreatedAt;
  Moment UpdatedAt;

  bool operator==(const Task&) const = default;
};

// A deep copy sharing nothing with the source; absent stays absent, empty stays empty.
Task Clone(const Task& t);
// Clears the run state (key lists and map absent, counters 0, LastError empty, every
// item's Done false); the status and the definition fields stay.
void ResetProgress(Task& t);
// True for "pending", "running", "paused" and "interrupted"; false for an unknown status.
bool Unfinished(const Task& t);
bool Unfinished(TaskStatus s);

}  // namespace velmorin::model
