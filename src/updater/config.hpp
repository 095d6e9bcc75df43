#pragma once
// Where updates come from, whose signature they must carry and how much they may take.
// The program uses the configuration fixed when it was built (`builtinConfig`); tests and
// tools pass their own.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/error.hpp"

namespace velmorin::updater {

using PublicKey = std::array<unsigned char, 32>;  // Ed25519

// What one update may cost at most. The program keeps these; tests pass smaller ones so
// that a refusal needs no gigabytes.
struct Limits {
  uint64_t packageBytes = uint64_t{512} << 20;  // update.zip as the manifest announces it
  uint64_t unpackedBytes = uint64_t{2} << 30;   // the contents of all entries together
  uint64_t entries = 10'000;                    // entries in the archive, folders included
};

struct Config {
  std::string baseUrl;  // scheme and host, such as "https://update.velmorin.example"
  PublicKey publicKey{};
  Limits limits{};
};

// The build options VELMORIN_UPDATE_URL and VELMORIN_UPDATE_PUBKEY.
Config builtinConfig();

// 64 hexadecimal digits, either case. Fails on any other text.
Result<PublicKey> parsePublicKey(std::string_view hex);

// The server's files: baseUrl without trailing "/" followed by the path.
std::string versionUrl(const Config& c);            // "/velmorin/version.txt"
std::string packageUrl(const Config& c);            // "/velmorin/update.zip"
std::string manifestUrl(const Config& c);           // "/velmorin/update.manifest"
std::string manifestSignatureUrl(const Config& c);  // "/velmorin/update.manifest.sig"

}  // namespace velmorin::updater
