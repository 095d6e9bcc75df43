/*
 * Scales each piece from the throughput of the last, within the growth and size limits.
 */
#include "copier/kernel_chunk.hpp"

#include <algorithm>

namespace velmorin::copier {

void kernelChunk::moved(size_t bytes, int64_t nowNanos) {
  const int64_t took = nowNanos - last_;
  // Moves on during the warm-up too, so took covers one piece only.
  last_ = nowNanos;
  if (nowNanos - start_ < kWarmupNanos) return;
  size_t want = kMaxPiece;
  if (took > 0) {
    const double perNano = static_cast<double>(bytes) / static_cast<double>(took);
    const double sized = perNano * static_cast<double>(kPieceNanos);
    if (sized < static_cast<double>(kMaxPiece)) want = static_cast<size_t>(sized);
  }
  // 32 KiB in 0.1 ms asks for 1.25 MiB, but growth from 32 KiB stops at 128 KiB.
  want = std::min({want, size_ * kMaxGrowth, kMaxPiece});
  // Whole kChunkSize units keep the kernel's pieces aligned to its pages.
  size_ = std::max(kChunkSize, want / kChunkSize * kChunkSize);
}

}  // namespace velmorin::copier
