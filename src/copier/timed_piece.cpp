/*
 * Sets the next piece's size from the time the last one took.
 */
#include "copier/timed_piece.hpp"

#include <algorithm>

namespace velmorin::copier {

void timedPiece::moved(int64_t nowNanos) {
  const int64_t took = nowNanos - last_;
  last_ = nowNanos;
  // 20 ms doubles the size, 60 ms halves it, 25 to 50 ms keeps it.
  if (took * 2 < kLimitNanos) {
    size_ = std::min(size_ * 2, kMaxPiece);
  } else if (took > kLimitNanos) {
    size_ = std::max(size_ / 2, kChunkSize);
  }
}

}  // namespace velmorin::copier
