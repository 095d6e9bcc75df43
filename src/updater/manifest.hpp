#pragma once
// The signed description of an update package, which the server keeps beside it as
// "update.manifest": three lines "version=X.Y.Z", "size=N" (bytes of update.zip) and
// "sha256=" with 64 lower-case hexadecimal digits, each ended by a line feed. Its detached
// Ed25519 signature covers the manifest's bytes, so the version offered and the package
// are both the key holder's word, and a package is believed only through it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "model/error.hpp"
#include "updater/config.hpp"
#include "updater/sha256.hpp"
#include "updater/signature.hpp"

namespace velmorin::updater {

struct Manifest {
  std::string version;  // three decimal parts, "X.Y.Z"
  uint64_t size = 0;    // bytes of update.zip
  Sha256Digest sha256{};
  bool operator==(const Manifest&) const = default;
};

// The largest manifest that is read at all.
inline constexpr size_t maxManifestBytes = 4 * 1024;

// The manifest's text, exactly as the server holds it.
std::string formatManifest(const Manifest& manifest);

// Accepts only the text formatManifest writes: the three lines in order, each with its
// line feed, the size without leading zeros, the digest in lower case. Fails, saying what
// is wrong, on anything else.
Result<Manifest> parseManifest(std::string_view text);

// The manifest in `text`, believed only when `signature` is the key holder's signature of
// exactly these bytes and they are at most maxManifestBytes. Fails with the user's text:
// "升级包签名校验失败" for a size or signature that does not hold, "升级清单格式错误" for a
// signed text that is not a manifest.
Result<Manifest> openManifest(std::string_view text, const Signature& signature,
                              const PublicKey& key);

}  // namespace velmorin::updater
