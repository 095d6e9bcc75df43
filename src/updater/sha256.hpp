#pragma once
// SHA-256 over bytes that arrive in pieces, so that a package is hashed while it is
// written and never read back or held whole.
#include <span>
#include <string_view>

#include "base/hash.hpp"

namespace velmorin::updater {

using Sha256Digest = base::Digest32;

class Sha256 {
 public:
  Sha256() : hasher_(base::HashKind::sha256) {}

  void update(std::span<const unsigned char> bytes) { hasher_.add(bytes.data(), bytes.size()); }
  void update(std::string_view bytes) { hasher_.add(bytes.data(), bytes.size()); }
  // The digest of everything given so far; the hasher is done afterwards.
  Sha256Digest finish() { return hasher_.finish(); }

 private:
  base::Hasher hasher_;
};

}  // namespace velmorin::updater
