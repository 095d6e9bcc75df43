#include "base/random_bytes.hpp"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <vector>

namespace velmorin::base {
namespace {

TEST(RandomBytes, FillsTheWholeBuffer) {
  // A buffer larger than one getrandom(2) call is promised to return at once.
  std::vector<uint8_t> big(1 << 20, 0);
  ASSERT_TRUE(fillRandom(big));
  std::array<size_t, 256> seen{};
  for (uint8_t b : big) ++seen[b];
  // Every byte value turns up in a megabyte of random bytes; a buffer filled only in part
  // would be mostly zeros.
  for (size_t v = 0; v < seen.size(); ++v) EXPECT_GT(seen[v], 0u) << v;
  EXPECT_LT(seen[0], big.size() / 100);
}

TEST(RandomBytes, TwoDrawsDiffer) {
  std::set<std::array<uint8_t, 16>> draws;
  for (int i = 0; i < 100; ++i) {
    std::array<uint8_t, 16> b{};
    ASSERT_TRUE(fillRandom(b));
    draws.insert(b);
  }
  EXPECT_EQ(draws.size(), 100u);
}

TEST(RandomBytes, AnEmptyBufferIsFine) { EXPECT_TRUE(fillRandom(std::span<uint8_t>{})); }

}  // namespace
}  // namespace velmorin::base
