#pragma once
// The run history: "history.jsonl" in the data folder, one line per ended run (the JSON of
// model::RunRecord), oldest first. Append only queues the line: a writer thread of the
// history's own adds it to the file, so a run that ends never waits on the disk, and runs
// that end at once are written one after another by that one writer. A line torn by a crash
// is passed over by every reader and never spoils the lines after it. When the file passes
// `rewriteAbove` lines it is rewritten with the newest `keep` through "history.jsonl.tmp"
// and a rename, so it always holds the old lines or the new ones.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/error.hpp"
#include "model/moment.hpp"
#include "model/run_record.hpp"

namespace velmorin::store {

inline constexpr std::string_view HistoryFileName = "history.jsonl";

struct HistoryOptions {
  size_t keep = 10'000;
  size_t rewriteAbove = 11'000;
  // How much of the file a listing reads at a time, going from its end towards its start.
  size_t readBlock = 64 << 10;
};

class RunHistory {
 public:
  explicit RunHistory(const std::string& dir, HistoryOptions options = {});
  ~RunHistory();  // Close()s if still open
  RunHistory(const RunHistory&) = delete;
  RunHistory& operator=(const RunHistory&) = delete;

  // Queues the record's line for the writer; returns at once. After Close nothing is kept.
  void Append(const model::RunRecord& record);
  // The task's records, newest first, at most `limit`; the queued ones included. Lines that
  // do not read (a torn last line) are left out. The file is read from its end, only as far
  // as the records asked for go back.
  std::vector<model::RunRecord> List(std::string_view taskId, size_t limit) const;
  // The task's record of the run that started at `start`; nothing when there is none.
  std::optional<model::RunRecord> Find(std::string_view taskId, const model::Moment& start) const;
  // Writes what is queued (a failed write is not tried again) and ends the writer. Once.
  void Close();

  const std::string& path() const { return path_; }

 private:
  void loop();
  // Under fileMu_: adds `lines` to the file, then rewrites it when it has grown past the cap.
  // A failed append leaves `lines` for the next try.
  Status write(std::string& lines);
  Status rewrite();
  Status count();
  // The task's records newest first, at most `limit`, only the one that started at `start`
  // when that is given.
  std::vector<model::RunRecord> collect(std::string_view taskId, size_t limit,
                                        const model::Moment* start) const;

  const std::string path_;
  const HistoryOptions options_;

  // The one writer's lock: held while the file is written and while it is read, so a reader
  // sees a line either queued or in the file. Taken before mu_.
  mutable std::mutex fileMu_;
  bool counted_ = false;   // whether lines_ and torn_ tell of the file
  size_t lines_ = 0;       // newlines in the file
  bool torn_ = false;      // the file ends inside a line (a crash mid-append)
  std::string unwritten_;  // lines taken from the queue whose append failed

  mutable std::mutex mu_;  // guards queue_, stopping_
  std::condition_variable cv_;
  std::deque<std::string> queue_;  // encoded lines, each with its newline
  bool stopping_ = false;
  bool closed_ = false;
  std::thread writer_;
};

}  // namespace velmorin::store
