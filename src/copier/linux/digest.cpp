// BLAKE2b-256 through libsodium's generic hash.
#include "copier/digest.hpp"

#include <sodium.h>

namespace velmorin::copier {

struct digest::State {
  crypto_generichash_state s;
};

namespace {

// Until libsodium is started it hashes with its portable code; started, it picks the
// processor's vector instructions, which hash a verified copy's bytes half as fast again.
// It fails only when it cannot take its lock or open the random source, which hashing
// needs neither of: the portable code then still gives the same digest.
void startSodium() {
  static const bool started = [] { return sodium_init() >= 0; }();
  (void)started;
}

}  // namespace

digest::digest() : state_(std::make_unique<State>()) {
  startSodium();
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
