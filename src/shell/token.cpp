/*
 * Turns 32 random bytes into hex text, or passes on the random source's error with a prefix.
 */
#include "shell/token.hpp"

#include <array>
#include <cstdint>

#include "base/random_bytes.hpp"

namespace velmorin::shell {

Result<std::string> newToken() {
  std::array<uint8_t, 32> bytes{};
  if (auto s = base::fillRandom(bytes); !s) return fail(Error::wrap("random token: ", s.error()));
  static constexpr char kHex[] = "0123456789abcdef";
  std::string token;
  token.reserve(bytes.size() * 2);
  for (uint8_t b : bytes) {
    // High digit first: byte 0x3f gives 3, then f.
    token += kHex[b >> 4];
    token += kHex[b & 15];
  }
  return token;
}

}  // namespace velmorin::shell
