// Ed25519 through libsodium.
#include <sodium.h>

#include "updater/signature.hpp"

namespace velmorin::updater {

bool signatureMatches(std::span<const unsigned char> message, const Signature& signature,
                      const PublicKey& key) {
  // sodium_init returns 1 when already done, so calling it each time is fine; if it fails, the
  // signature counts as not matching.
  if (sodium_init() < 0) return false;
  return crypto_sign_verify_detached(signature.data(), message.data(), message.size(),
                                     key.data()) == 0;
}

}  // namespace velmorin::updater
