#include "updater/sha256.hpp"

#include <sodium.h>

namespace velmorin::updater {

struct Sha256::State {
  crypto_hash_sha256_state sodium;
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
  // sodium_init fails only when it cannot take its lock or open the random source;
  // SHA-256 is plain code that needs neither.
  [[maybe_unused]] const int ready = sodium_init();
  crypto_hash_sha256_init(&state_->sodium);
}

Sha256::~Sha256() = default;

void Sha256::update(std::span<const unsigned char> bytes) {
  crypto_hash_sha256_update(&state_->sodium, bytes.data(), bytes.size());
}

void Sha256::update(std::string_view bytes) {
  update({reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()});
}

Sha256Digest Sha256::finish() {
  Sha256Digest digest{};
  crypto_hash_sha256_final(&state_->sodium, digest.data());
  return digest;
}

}  // namespace velmorin::updater
