// BLAKE2b-256 through libsodium's generic hash.
#include "copier/digest.hpp"

#include <sodium.h>

namespace velmorin::copier {

struct digest::State {
  crypto_generichash_state s;
};

digest::digest() : state_(std::make_unique<State>()) {
  // Fails only for a digest length outside 16 to 64 bytes.
  crypto_generichash_init(&state_->s, nullptr, 0, DigestValue{}.size());
}

digest::~digest() = default;

void digest::add(const void* bytes, size_t n) {
  crypto_generichash_update(&state_->s, static_cast<const unsigned char*>(bytes), n);
}

DigestValue digest::finish() {
  DigestValue out{};
  crypto_generichash_final(&state_->s, out.data(), out.size());
  return out;
}

}  // namespace velmorin::copier
