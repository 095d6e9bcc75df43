// The digest on Linux is libsodium's, which hashes with its portable code until the
// library is started and with the processor's vector instructions afterwards: a verified
// copy hashes every byte twice, so a digest that never started it made every verified
// copy of a large file wait on the slower code.
#include <gtest/gtest.h>
#include <sodium.h>

#include "copier/digest.hpp"

namespace velmorin::copier {
namespace {

TEST(DigestLinux, StartsLibsodium) {
  digest d;
  d.add("x", 1);
  // 1: started already; 0 would mean this call was the first to start it.
  EXPECT_EQ(sodium_init(), 1);
}

}  // namespace
}  // namespace velmorin::copier
