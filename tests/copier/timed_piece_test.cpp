#include "copier/timed_piece.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace velmorin::copier {
namespace {

constexpr int64_t kPieceMs = 1'000'000;  // one millisecond
constexpr size_t kPieceMiB = 1u << 20;

struct PieceCase {
  const char* name;
  std::vector<int64_t> tookNanos;  // the pieces made one after the other from time 0
  size_t next;                     // the size asked for after them
};

class TimedPiece : public ::testing::TestWithParam<PieceCase> {};

TEST_P(TimedPiece, SizesTheNextPiece) {
  const PieceCase& c = GetParam();
  timedPiece piece(0);
  int64_t now = 0;
  for (int64_t took : c.tookNanos) {
    now += took;
    piece.moved(now);
  }
  EXPECT_EQ(piece.size(), c.next);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TimedPiece,
    ::testing::Values(
        PieceCase{"starts_at_the_read_chunk", {}, kChunkSize},
        PieceCase{"doubles_after_a_quick_piece", {kPieceMs}, 2 * kChunkSize},
        PieceCase{"stops_at_8_MiB", std::vector<int64_t>(20, kPieceMs), 8 * kPieceMiB},
        // Doubled, a piece of 30 ms would last about 60 ms: it stays.
        PieceCase{"keeps_a_piece_that_doubled_would_pass_50ms",
                  {kPieceMs, kPieceMs, 30 * kPieceMs},
                  4 * kChunkSize},
        PieceCase{"halves_after_a_piece_over_50ms",
                  {kPieceMs, kPieceMs, kPieceMs, 80 * kPieceMs},
                  4 * kChunkSize},
        PieceCase{"never_below_the_read_chunk", {500 * kPieceMs, 500 * kPieceMs}, kChunkSize},
        PieceCase{"a_clock_that_did_not_move_allows_the_growth", {0, 0}, 4 * kChunkSize}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velmorin::copier
