#pragma once
// Records what a run tells its three callbacks, in order, so tests can compare the
// sequence as text: "file copied a.txt 5", "emit a.txt 1/3 5/20", "done".
#include <string>
#include <vector>

#include "copier/events.hpp"
#include "copier/progress.hpp"

namespace velmorin::copier::testing {

struct Recorder {
  Recorder() = default;
  Recorder(const Recorder&) = delete;  // the callbacks point at this recorder
  Recorder& operator=(const Recorder&) = delete;

  // Forgets what was recorded; the callbacks stay.
  void clear() {
    log.clear();
    emits.clear();
    events.clear();
    filesDone = 0;
  }

  std::vector<std::string> log;
  std::vector<ProgressPayload> emits;
  std::vector<FileEvent> events;
  int filesDone = 0;

  EmitFunc emit = [this](ProgressPayload p) {
    log.push_back("emit " + p.CurrentFile + " " + std::to_string(p.FilesDone) + "/" +
                  std::to_string(p.FilesTotal) + " " + std::to_string(p.BytesDone) + "/" +
                  std::to_string(p.BytesTotal));
    emits.push_back(std::move(p));
  };
  FileDoneFunc onFileDone = [this] {
    log.push_back("done");
    ++filesDone;
  };
  FileFunc onFile = [this](const FileEvent& e) {
    log.push_back("file " + std::string(model::toText(e.Action)) + " " + e.RelPath + " " +
                  std::to_string(e.Size));
    events.push_back(e);
  };
};

// A clock that never moves: only forced emissions happen.
inline NanoClock frozenClock() {
  return [] { return int64_t{0}; };
}
// A clock one second further at every reading: every chunk is due for an emission.
inline NanoClock racingClock() {
  return [t = int64_t{0}]() mutable { return t += 1'000'000'000; };
}

}  // namespace velmorin::copier::testing
