/*
 * Checks a file's signature over its mapped content in one piece; a file that cannot be read
 * returns viewFile's error, distinct from a mismatch.
 */
#include "updater/signature.hpp"

#include "updater/file_view.hpp"

namespace velmorin::updater {

Status verifyFileSignature(const std::filesystem::path& file, const Signature& signature,
                           const PublicKey& key) {
  return viewFile(file, [&](std::span<const unsigned char> bytes) -> Status {
    if (!signatureMatches(bytes, signature, key)) return fail("signature does not match");
    return {};
  });
}

}  // namespace velmorin::updater
