#pragma once
// The per-task file logs of the current runs, in memory only: the newest 2000 records per
// task, oldest first. Appending is O(1) and, once a task's ring is full, reuses the
// storage of the record it replaces. All operations take the log's own mutex.
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "copier/events.hpp"

namespace velmorin::scheduler {

inline constexpr size_t FileLogCapacity = 2000;

class FileLogBook {
 public:
  explicit FileLogBook(size_t capacity = FileLogCapacity) : capacity_(capacity) {}

  void Append(std::string_view taskId, const copier::FileEvent& e);
  // A copy of the task's records, oldest first; empty when it has none.
  std::vector<copier::FileEvent> Get(std::string_view taskId) const;
  void Drop(std::string_view taskId);

 private:
  struct Ring {
    std::vector<copier::FileEvent> slots;
    size_t head = 0;  // the oldest record once the ring is full
  };
  struct StringHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };

  const size_t capacity_;
  mutable std::mutex mu_;  // fileMu
  std::unordered_map<std::string, Ring, StringHash, std::equal_to<>> rings_;
};

}  // namespace velmorin::scheduler
