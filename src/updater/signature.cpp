#include "updater/signature.hpp"

#include <sodium.h>

#include "updater/file_view.hpp"

namespace velmorin::updater {

bool signatureMatches(std::span<const unsigned char> message, const Signature& signature,
                      const PublicKey& key) {
  if (sodium_init() < 0) return false;
  return crypto_sign_verify_detached(signature.data(), message.data(), message.size(),
                                     key.data()) == 0;
}

Status verifyFileSignature(const std::filesystem::path& file, const Signature& signature,
                           const PublicKey& key) {
  return viewFile(file, [&](std::span<const unsigned char> bytes) -> Status {
    if (!signatureMatches(bytes, signature, key)) return fail("signature does not match");
    return {};
  });
}

}  // namespace velmorin::updater
