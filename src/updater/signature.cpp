#include "updater/signature.hpp"

#include <sodium.h>

#include "updater/file_view.hpp"

namespace velmorin::updater {

Status verifyFileSignature(const std::filesystem::path& file, const Signature& signature,
                           const PublicKey& key) {
  if (sodium_init() < 0) return fail("libsodium cannot start");
  return viewFile(file, [&](std::span<const unsigned char> bytes) -> Status {
    if (crypto_sign_verify_detached(signature.data(), bytes.data(), bytes.size(),
                                    key.data()) != 0) {
      return fail("signature does not match");
    }
    return {};
  });
}

}  // namespace velmorin::updater
