#pragma once
// SHA-256 over bytes that arrive in pieces, so that a package is hashed while it is
// written and never read back or held whole.
#include <array>
#include <memory>
#include <span>
#include <string_view>

namespace velmorin::updater {

using Sha256Digest = std::array<unsigned char, 32>;

class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void update(std::span<const unsigned char> bytes);
  void update(std::string_view bytes);
  // The digest of everything given so far; the hasher is done afterwards.
  Sha256Digest finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace velmorin::updater
