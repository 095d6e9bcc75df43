#include "base/hash.hpp"

#include <sodium.h>

#include <variant>

namespace velmorin::base {

struct Hasher::State {
  std::variant<crypto_hash_sha256_state, crypto_generichash_state> s;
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

Hasher::Hasher(HashKind kind) : state_(std::make_unique<State>()) {
  startSodium();
  if (kind == HashKind::sha256) {
    crypto_hash_sha256_init(&state_->s.emplace<crypto_hash_sha256_state>());
  } else {
    // Fails only for a digest length outside 16 to 64 bytes.
    crypto_generichash_init(&state_->s.emplace<crypto_generichash_state>(), nullptr, 0,
                            Digest32{}.size());
  }
}

Hasher::~Hasher() = default;

void Hasher::add(const void* bytes, size_t n) {
  const auto* p = static_cast<const unsigned char*>(bytes);
  if (auto* sha = std::get_if<crypto_hash_sha256_state>(&state_->s)) {
    crypto_hash_sha256_update(sha, p, n);
  } else {
    crypto_generichash_update(&std::get<crypto_generichash_state>(state_->s), p, n);
  }
}

Digest32 Hasher::finish() {
  Digest32 out{};
  if (auto* sha = std::get_if<crypto_hash_sha256_state>(&state_->s)) {
    crypto_hash_sha256_final(sha, out.data());
  } else {
    crypto_generichash_final(&std::get<crypto_generichash_state>(state_->s), out.data(),
                             out.size());
  }
  return out;
}

}  // namespace velmorin::base
