// SHA-256 through libgcrypt.
#include "updater/sha256.hpp"

#include <gcrypt.h>

#include <algorithm>

#include "base/windows/gcrypt_init.hpp"

namespace velmorin::updater {

struct Sha256::State {
  gcry_md_hd_t md = nullptr;
  ~State() {
    if (md != nullptr) gcry_md_close(md);
  }
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
  base::initGcrypt();
  // Fails only for an unknown algorithm or without memory; SHA-256 is always built in.
  gcry_md_open(&state_->md, GCRY_MD_SHA256, 0);
}

Sha256::~Sha256() = default;

void Sha256::update(std::span<const unsigned char> bytes) {
  gcry_md_write(state_->md, bytes.data(), bytes.size());
}

void Sha256::update(std::string_view bytes) {
  update({reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()});
}

Sha256Digest Sha256::finish() {
  Sha256Digest digest{};
  const unsigned char* out = gcry_md_read(state_->md, GCRY_MD_SHA256);
  std::copy(out, out + digest.size(), digest.begin());
  return digest;
}

}  // namespace velmorin::updater
