#pragma once
// Where updates come from and whose signature they must carry. The program uses the
// configuration fixed when it was built (`builtinConfig`); tests and tools pass their own.
#include <array>
#include <string>
#include <string_view>

#include "model/error.hpp"

namespace velmorin::updater {

using PublicKey = std::array<unsigned char, 32>;  // Ed25519

struct Config {
  std::string baseUrl;  // scheme and host, such as "https://update.velmorin.example"
  PublicKey publicKey{};
};

// The build options VELMORIN_UPDATE_URL and VELMORIN_UPDATE_PUBKEY.
Config builtinConfig();

// 64 hexadecimal digits, either case. Fails on any other text.
Result<PublicKey> parsePublicKey(std::string_view hex);

// The server's files: baseUrl without trailing "/" followed by the path.
std::string versionUrl(const Config& c);    // "/velmorin/version.txt"
std::string packageUrl(const Config& c);    // "/velmorin/update.zip"
std::string signatureUrl(const Config& c);  // "/velmorin/update.zip.sig"

}  // namespace velmorin::updater
