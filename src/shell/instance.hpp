#pragma once
// One running instance per data folder. The instance holds "instance.lock" under an
// exclusive lock for its whole life and publishes how to reach it in "instance.json"
// ({"pid", "port", "token"}, readable by the user only). A later start cannot take the
// lock; it hands over to the running instance and ends.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "base/error.hpp"

namespace velmorin::shell {

struct InstanceInfo {
  long pid = 0;
  int port = 0;
  std::string token;
};

class InstanceLock {
 public:
  // This process is the instance (engaged), or another process already is (empty).
  // Creates the folder when missing. Fails when the lock file cannot be opened or locked
  // for another reason, a FIFO or anything else that is not a regular file in its place
  // too ("open <path>: not a regular file"); nothing is held then.
  static Result<std::optional<InstanceLock>> Acquire(const std::string& dir);

  InstanceLock(InstanceLock&& other) noexcept;
  InstanceLock& operator=(InstanceLock&&) = delete;
  ~InstanceLock();  // withdraws the published file and lets the lock go

  // Writes instance.json (readable by the user only) through a temporary file and a
  // rename; on failure the previous file, if any, is left as it was.
  Status Publish(const InstanceInfo& info);

 private:
  // The open lock file: a descriptor on Linux, a HANDLE on Windows; -1 for none.
  InstanceLock(std::intptr_t file, std::string dir) : file_(file), dir_(std::move(dir)) {}
  std::intptr_t file_ = -1;
  std::string dir_;
  bool published_ = false;
};

// Reads instance.json from the folder; anything but a regular file there is refused at
// once ("read <path>: not a regular file").
Result<InstanceInfo> readInstanceInfo(const std::string& dir);

// A later start: asks the running instance to show itself (POST /api/shell/show with its
// token) and returns once it has answered. The instance may still be starting, so its
// file is read again and the request retried until `patience` has passed; then it fails.
Status handOver(const std::string& dir, std::chrono::milliseconds patience);

// How a shell starts. When this process is the instance (holding the lock, or without single
// instance when `dir` is ""), `run` runs with a fresh token and the lock (null when none is
// held, which is let go once `run` returns), and its status is returned. Otherwise this
// start handed over to the running instance (0) or could not start (1); the problems are
// written to the diagnostic stream.
int runInstance(const std::string& dir, std::chrono::milliseconds handOverPatience,
                const std::function<int(const std::string& token, InstanceLock* lock)>& run);

}  // namespace velmorin::shell
