#include "app/ids.hpp"

#include <cstdint>

#include "base/random_bytes.hpp"

namespace velmorin::app {

Result<std::string> newID() {
  uint8_t bytes[8];
  if (auto st = base::fillRandom(bytes); !st) return std::unexpected(st.error());
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id(16, '0');
  for (size_t i = 0; i < sizeof bytes; ++i) {
    id[2 * i] = kHex[bytes[i] >> 4];
    id[2 * i + 1] = kHex[bytes[i] & 0xf];
  }
  return id;
}

}  // namespace velmorin::app
