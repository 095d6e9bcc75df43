#pragma once
// digest: the BLAKE2b-256 of a byte stream fed piece by piece, by which a verified copy
// compares what it read from the source with what it read back from the target.
#include <cstddef>

#include "base/hash.hpp"

namespace velmorin::copier {

using DigestValue = base::Digest32;

class digest {
 public:
  digest() : hasher_(base::HashKind::blake2b256) {}

  void add(const void* bytes, size_t n) { hasher_.add(bytes, n); }
  // The digest of everything added; nothing may be added afterwards.
  DigestValue finish() { return hasher_.finish(); }

 private:
  base::Hasher hasher_;
};

}  // namespace velmorin::copier
