#pragma once
// kernelChunk sizes the pieces of a copy the kernel makes on its own (copy_file_range), so
// that each lasts a few milliseconds: large enough that the kernel runs at full speed,
// small enough that a cancel is seen within 50 ms and progress flows every 200 ms. It
// starts at kChunkSize and keeps it for the copy's first millisecond (a small file never
// leaves it), then sizes every piece by the throughput of the one before. Pure arithmetic
// on the times it is given, so that its tests drive the clock.
#include <cstddef>
#include <cstdint>

#include "copier/ctx_reader.hpp"

namespace velmorin::copier {

class kernelChunk {
 public:
  static constexpr int64_t kWarmupNanos = 1'000'000;  // pieces stay at kChunkSize this long
  static constexpr int64_t kPieceNanos = 4'000'000;   // what one piece should last
  static constexpr size_t kMaxPiece = 32u << 20;      // whatever the throughput
  // A piece grows by at most this factor over the one before, so a throughput that drops
  // suddenly (the disk starts writing back) meets a piece sized for the slower one soon.
  static constexpr size_t kMaxGrowth = 4;

  // startNanos: when the copy began, on the clock later readings come from.
  explicit kernelChunk(int64_t startNanos) : start_(startNanos), last_(startNanos) {}

  // The size of the next piece.
  size_t size() const { return size_; }

  // Tells that the piece just made moved `bytes` and ended at nowNanos.
  void moved(size_t bytes, int64_t nowNanos);

 private:
  int64_t start_;
  int64_t last_;
  size_t size_ = kChunkSize;
};

}  // namespace velmorin::copier
