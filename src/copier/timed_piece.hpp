#pragma once
// timedPiece sizes the pieces of a copy made by reads and writes (Windows' ReadFile and
// WriteFile): from kChunkSize, doubled while the doubled piece would still take under 50 ms
// at the pace of the last one, halved when one took longer, between kChunkSize and 8 MiB. A
// large file then moves in few large requests, and a cancel, tested before every piece,
// still ends the copy within about 50 ms. Pure arithmetic on the times it is given, so that
// its tests drive the clock.
#include <cstddef>
#include <cstdint>

#include "copier/ctx_reader.hpp"

namespace velmorin::copier {

class timedPiece {
 public:
  static constexpr int64_t kLimitNanos = 50'000'000;  // what one piece may last
  static constexpr size_t kMaxPiece = 8u << 20;

  // startNanos: when the copy began, on the clock later readings come from.
  explicit timedPiece(int64_t startNanos) : last_(startNanos) {}

  // The size of the next piece.
  size_t size() const { return size_; }

  // Tells that the piece just made ended at nowNanos.
  void moved(int64_t nowNanos);

 private:
  int64_t last_;
  size_t size_ = kChunkSize;
};

}  // namespace velmorin::copier
