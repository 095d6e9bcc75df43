#pragma once
// digest: the BLAKE2b-256 of a byte stream fed piece by piece, by which a verified copy
// compares what it read from the source with what it read back from the target (libsodium
// on Linux, libgcrypt on Windows).
#include <array>
#include <cstddef>
#include <memory>

namespace velmorin::copier {

using DigestValue = std::array<unsigned char, 32>;

class digest {
 public:
  digest();
  ~digest();
  digest(const digest&) = delete;
  digest& operator=(const digest&) = delete;

  void add(const void* bytes, size_t n);
  // The digest of everything added; nothing may be added afterwards.
  DigestValue finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace velmorin::copier
