// BLAKE2b-256 through libgcrypt.
#include "copier/digest.hpp"

#include <gcrypt.h>

#include <algorithm>

#include "base/windows/gcrypt_init.hpp"

namespace velmorin::copier {

struct digest::State {
  gcry_md_hd_t md = nullptr;
  ~State() {
    if (md != nullptr) gcry_md_close(md);
  }
};

digest::digest() : state_(std::make_unique<State>()) {
  base::initGcrypt();
  // Fails only for an unknown algorithm or without memory; BLAKE2b is always built in.
  gcry_md_open(&state_->md, GCRY_MD_BLAKE2B_256, 0);
}

digest::~digest() = default;

void digest::add(const void* bytes, size_t n) { gcry_md_write(state_->md, bytes, n); }

DigestValue digest::finish() {
  DigestValue out{};
  const unsigned char* value = gcry_md_read(state_->md, GCRY_MD_BLAKE2B_256);
  std::copy(value, value + out.size(), out.begin());
  return out;
}

}  // namespace velmorin::copier
