/*
 * Computes SHA-256 or BLAKE2b-256 digests with libgcrypt: the constructor opens a digest handle,
 * add feeds it and finish copies out the result.
 */
#include "base/hash.hpp"

#include <gcrypt.h>

#include <algorithm>

#include "base/windows/gcrypt_init.hpp"

namespace velmorin::base {

struct Hasher::State {
  gcry_md_hd_t md = nullptr;
  int algorithm = 0;
  ~State() {
    if (md != nullptr) gcry_md_close(md);
  }
};

Hasher::Hasher(HashKind kind) : state_(std::make_unique<State>()) {
  initGcrypt();
  state_->algorithm = kind == HashKind::sha256 ? GCRY_MD_SHA256 : GCRY_MD_BLAKE2B_256;
  // Fails only for an unknown algorithm or without memory; both are always built in.
  gcry_md_open(&state_->md, state_->algorithm, 0);
}

// Defined here because destroying the unique_ptr needs the complete State.
Hasher::~Hasher() = default;

void Hasher::add(const void* bytes, size_t n) { gcry_md_write(state_->md, bytes, n); }

Digest32 Hasher::finish() {
  Digest32 out{};
  // Reading finalises the digest; the bytes belong to the handle, hence the copy.
  const unsigned char* value = gcry_md_read(state_->md, state_->algorithm);
  std::copy(value, value + out.size(), out.begin());
  return out;
}

}  // namespace velmorin::base
