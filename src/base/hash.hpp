#pragma once
// A 32-byte digest of bytes that arrive in pieces: SHA-256, which the update manifests name,
// or BLAKE2b-256, by which a verified copy compares what it read on both sides (libsodium on
// Linux, libgcrypt on Windows).
#include <array>
#include <cstddef>
#include <memory>

namespace velmorin::base {

enum class HashKind { sha256, blake2b256 };

using Digest32 = std::array<unsigned char, 32>;

class Hasher {
 public:
  explicit Hasher(HashKind kind);
  ~Hasher();
  Hasher(const Hasher&) = delete;
  Hasher& operator=(const Hasher&) = delete;

  void add(const void* bytes, size_t n);
  // The digest of everything added; nothing may be added afterwards.
  Digest32 finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace velmorin::base
