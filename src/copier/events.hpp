#pragma once
// The two records that leave the copy engine: progress counters and one event per file.
#include <cstdint>
#include <functional>
#include <string>

#include "model/kinds.hpp"
#include "model/moment.hpp"

namespace velmorin::copier {

struct ProgressPayload {
  std::string TaskID;
  int64_t FilesDone = 0;
  int64_t FilesTotal = 0;
  int64_t BytesDone = 0;
  int64_t BytesTotal = 0;
  std::string CurrentFile;
  double SpeedBps = 0;
};

struct FileEvent {
  std::string TaskID;
  std::string RelPath;
  model::FileAction Action = model::FileAction::Copied;
  int64_t Size = 0;
  std::string Error;
  model::Moment At;
};

using EmitFunc = std::function<void(ProgressPayload)>;
using FileDoneFunc = std::function<void()>;
using FileFunc = std::function<void(const FileEvent&)>;

// Compact JSON, members in the order above; "at" as RFC 3339.
void appendJson(std::string& out, const ProgressPayload& p);
void appendJson(std::string& out, const FileEvent& e);

}  // namespace velmorin::copier
