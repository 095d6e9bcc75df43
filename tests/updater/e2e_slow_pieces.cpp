// The piece sizing of velmorin_update_e2e_program. Linked before the copier library, it
// stands in for the real one (whose file defines nothing else): with
// VELMORIN_E2E_PIECE_DELAY_MS set, every kernel piece after the first stays at kChunkSize
// and is followed by that many milliseconds, so that a test can update the program while a
// copy is still on its way. Without it the real sizing's first step is kept: kChunkSize.
#include <chrono>
#include <cstdlib>
#include <thread>

#include "copier/kernel_chunk.hpp"

namespace velmorin::copier {
namespace {

std::chrono::milliseconds pieceDelay() {
  static const std::chrono::milliseconds delay = [] {
    const char* text = std::getenv("VELMORIN_E2E_PIECE_DELAY_MS");
    return std::chrono::milliseconds(text != nullptr ? std::atoi(text) : 0);
  }();
  return delay;
}

}  // namespace

void kernelChunk::moved(size_t, int64_t nowNanos) {
  last_ = nowNanos;
  if (pieceDelay().count() > 0) std::this_thread::sleep_for(pieceDelay());
}

}  // namespace velmorin::copier
