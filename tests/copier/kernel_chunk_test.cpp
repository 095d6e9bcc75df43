/*
 * Feeds a kernelChunk made-up pieces with made-up timings and checks the size it proposes next.
 * Each row of the table gets a chunk of its own, started at time 0, and only the proposal after
 * the last piece is compared. The sizes fed in are the row's own and need not match what was
 * proposed before them.
 */
#include "copier/kernel_chunk.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace velmorin::copier {
namespace {

constexpr int64_t kOneMs = 1'000'000;
constexpr size_t kOneMiB = 1u << 20;

struct Piece {
  size_t bytes;
  int64_t tookNanos;
};

struct ChunkCase {
  const char* name;
  std::vector<Piece> pieces;  // made one after the other from time 0
  size_t next;                // the size asked for after them
};

class KernelChunk : public ::testing::TestWithParam<ChunkCase> {};

TEST_P(KernelChunk, SizesTheNextPiece) {
  const ChunkCase& c = GetParam();
  kernelChunk chunk(0);
  int64_t now = 0;
  for (const Piece& p : c.pieces) {
    // moved() takes a point in time, not a duration, so the row's durations are summed into a
    // running clock.
    now += p.tookNanos;
    chunk.moved(p.bytes, now);
  }
  EXPECT_EQ(chunk.size(), c.next);
}

// The size aims at 4 ms of work: 64 chunks in 40 ms make 6.4 chunks per 4 ms, rounded down to 6.
// With 256 chunks in 4 ms the same size comes again, and that is 8 MiB only while kChunkSize is 32
// KiB. A piece that took 0 ns has no throughput to divide by, so only the fourfold limit applies:
// 4 chunks lead to 16.
INSTANTIATE_TEST_SUITE_P(
    Table, KernelChunk,
    ::testing::Values(
        ChunkCase{"starts_at_the_read_chunk", {}, kChunkSize},
        ChunkCase{"keeps_it_through_the_first_millisecond",
                  {{kChunkSize, kOneMs / 4}, {kChunkSize, kOneMs / 4}, {kChunkSize, kOneMs / 4}},
                  kChunkSize},
        ChunkCase{"grows_at_most_fourfold_per_piece", {{kChunkSize, kOneMs}}, 4 * kChunkSize},
        ChunkCase{"a_piece_lasts_4ms_at_the_last_throughput",
                  {{kChunkSize, kOneMs},
                   {4 * kChunkSize, kOneMs / 8},
                   {16 * kChunkSize, kOneMs / 2},
                   {64 * kChunkSize, 2 * kOneMs},
                   {256 * kChunkSize, 4 * kOneMs}},
                  8 * kOneMiB},
        ChunkCase{"never_beyond_the_largest_piece",
                  {{kChunkSize, kOneMs},
                   {4 * kChunkSize, 1},
                   {16 * kChunkSize, 1},
                   {64 * kChunkSize, 1},
                   {256 * kChunkSize, 1},
                   {1024 * kChunkSize, 1}},
                  kernelChunk::kMaxPiece},
        ChunkCase{"shrinks_at_once_when_the_disk_slows",
                  {{kChunkSize, kOneMs},
                   {4 * kChunkSize, kOneMs / 8},
                   {16 * kChunkSize, kOneMs / 2},
                   {64 * kChunkSize, 40 * kOneMs}},
                  6 * kChunkSize},
        ChunkCase{"never_below_the_read_chunk",
                  {{kChunkSize, kOneMs}, {kChunkSize, 1000 * kOneMs}},
                  kChunkSize},
        ChunkCase{"a_clock_that_did_not_move_allows_the_growth",
                  {{kChunkSize, kOneMs}, {4 * kChunkSize, 0}},
                  16 * kChunkSize}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velmorin::copier
