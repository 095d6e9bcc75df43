/*
 * Keeps each task's newest records in a ring that Append creates on first use, Get unrolls into a
 * copy and Drop removes.
 */
#include "scheduler/file_log.hpp"

namespace velmorin::scheduler {

void FileLogBook::Append(std::string_view taskId, const copier::FileEvent& e) {
  std::lock_guard lock(mu_);
  auto it = rings_.find(taskId);
  if (it == rings_.end()) it = rings_.emplace(std::string(taskId), Ring{}).first;
  Ring& ring = it->second;
  if (ring.slots.size() < capacity_) {
    // Room beyond 64 records is allocated only as needed, so short logs stay small.
    if (ring.slots.empty()) ring.slots.reserve(std::min<size_t>(capacity_, 64));
    ring.slots.push_back(e);
    return;
  }
  // Assigning over the oldest record reuses its strings' storage.
  ring.slots[ring.head] = e;
  ring.head = (ring.head + 1) % capacity_;
}

std::vector<copier::FileEvent> FileLogBook::Get(std::string_view taskId) const {
  std::lock_guard lock(mu_);
  std::vector<copier::FileEvent> out;
  auto it = rings_.find(taskId);
  if (it == rings_.end()) return out;
  const Ring& ring = it->second;
  out.reserve(ring.slots.size());
  for (size_t i = 0; i < ring.slots.size(); ++i) {
    // head stays 0 until the ring is full, so one formula serves both cases: with 3 slots and head
    // 1, the order is 1, 2, 0.
    out.push_back(ring.slots[(ring.head + i) % ring.slots.size()]);
  }
  return out;
}

void FileLogBook::Drop(std::string_view taskId) {
  std::lock_guard lock(mu_);
  if (auto it = rings_.find(taskId); it != rings_.end()) rings_.erase(it);
}

}  // namespace velmorin::scheduler
