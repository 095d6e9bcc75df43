#pragma once
// The memory that request bodies may hold at once, across all the connections of a
// server (the program runs one). A body is counted from its first byte until its answer
// is made: by its declared Content-Length up front, or, sent in chunks, by what it holds
// as it grows. A body that does not fit is refused (503) rather than made to wait, so no
// request ever waits on another client's body and the server keeps no queue.
#include <cstddef>

namespace velmorin::bridge {

class BodyBudget {
 public:
  explicit BodyBudget(size_t limit) : limit_(limit) {}

  // Counts `bytes` against the limit; false, with nothing counted, when they do not fit.
  bool Take(size_t bytes) {
    if (bytes > limit_ - inUse_) return false;
    inUse_ += bytes;
    return true;
  }
  void Give(size_t bytes) { inUse_ -= bytes < inUse_ ? bytes : inUse_; }
  size_t inUse() const { return inUse_; }

 private:
  size_t limit_;
  size_t inUse_ = 0;
};

}  // namespace velmorin::bridge
