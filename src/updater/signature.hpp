#pragma once
// The origin check of an update package: a detached Ed25519 signature (64 raw bytes, as
// libsodium's crypto_sign_detached makes it) over the whole file, checked with the key
// the program carries.
#include <array>
#include <filesystem>

#include "model/error.hpp"
#include "updater/config.hpp"

namespace velmorin::updater {

using Signature = std::array<unsigned char, 64>;

// Succeeds only when `signature` is the key holder's signature of the file's exact
// bytes. Fails with the reason otherwise: the file cannot be read, or it does not match.
Status verifyFileSignature(const std::filesystem::path& file, const Signature& signature,
                           const PublicKey& key);

}  // namespace velmorin::updater
