#pragma once
// One ended run of a task as the run history keeps it: one JSON object a line, members in a
// fixed order ("taskId", "name", "start", "end", "outcome", "copied", "skipped", "failed",
// "verified", "bytes", "failures"), the failures being the first ones of the run with their
// reasons, at most MaxRunFailures of them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "model/kinds.hpp"
#include "model/moment.hpp"

namespace velmorin::model {

inline constexpr size_t MaxRunFailures = 100;

struct RunFailure {
  std::string Key;  // the file's key: its path below the source, or a listed file's path
  std::string Error;
  bool operator==(const RunFailure&) const = default;
};

struct RunRecord {
  std::string TaskID;
  std::string Name;
  Moment Start;
  Moment End;
  OrText<RunOutcome> Outcome;  // an outcome this program does not know is kept as read
  int64_t Copied = 0;
  int64_t Skipped = 0;
  int64_t Failed = 0;
  int64_t Verified = 0;
  int64_t Bytes = 0;  // of the files copied
  std::vector<RunFailure> Failures;
  bool operator==(const RunRecord&) const = default;
};

// Appends the compact object (no newline).
void appendRunRecordJson(std::string& out, const RunRecord& r);

// Reads one object as appendRunRecordJson writes it. Missing members keep their zero values,
// unknown ones are ignored; text that is not one JSON object, or a member of the wrong type,
// is an error (a line torn by a crash is one).
Result<RunRecord> runRecordFromJson(std::string_view json);

}  // namespace velmorin::model
