/*
 * Converts between raw bytes and hexadecimal text, the high half of each byte first in both
 * directions, so that what toHex writes decodes to the same bytes.
 */
#include "updater/hex.hpp"

namespace velmorin::updater {
namespace {

int digitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool decodeHex(std::string_view hex, std::span<unsigned char> out) {
  // Checked before any indexing, so the loop stays inside hex; an odd length can never pass.
  if (hex.size() != out.size() * 2) return false;
  for (size_t i = 0; i < out.size(); ++i) {
    const int hi = digitValue(hex[2 * i]), lo = digitValue(hex[2 * i + 1]);
    if (hi < 0 || lo < 0) return false;
    // "3f" gives 3 * 16 + 15 = 63.
    out[i] = static_cast<unsigned char>(hi * 16 + lo);
  }
  return true;
}

std::string toHex(std::span<const unsigned char> bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 0xf];
  }
  return out;
}

}  // namespace velmorin::updater
