#pragma once
// Bytes as lower-case hexadecimal, written here rather than taken from the updater, so
// that what the tests expect does not come from the code under test.
#include <span>
#include <string>

namespace velmorin::updater::testing {

inline std::string hexText(std::span<const unsigned char> bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char b : bytes) {
    hex += digits[b >> 4];
    hex += digits[b & 0xf];
  }
  return hex;
}

}  // namespace velmorin::updater::testing
