#pragma once
// The origin check of what the update server offers: a detached Ed25519 signature (64 raw
// bytes, as libsodium's crypto_sign_detached and OpenSSL's Ed25519 signing make it),
// checked with the key the program carries.
#include <array>
#include <filesystem>
#include <span>

#include "base/error.hpp"
#include "updater/config.hpp"

namespace velmorin::updater {

using Signature = std::array<unsigned char, 64>;

// True only when `signature` is the key holder's signature of exactly `message`.
bool signatureMatches(std::span<const unsigned char> message, const Signature& signature,
                      const PublicKey& key);

// The same for a file's exact bytes. Fails with the reason otherwise: the file cannot be
// read, or it does not match.
Status verifyFileSignature(const std::filesystem::path& file, const Signature& signature,
                           const PublicKey& key);

}  // namespace velmorin::updater
