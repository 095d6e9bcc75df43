#pragma once
// The few Unicode facts the filter and the path rules need, one code point at a time:
// decoding UTF-8 and simple lower-casing. Linux answers them with utf8proc, Windows with
// its own text functions; ASCII is answered here, without a call.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace velmorin::base::unicode {

// The code point at s[i] (i < s.size()) and its length in len; a byte that starts no valid
// sequence gives -1 with len 1.
int32_t decodeBeyondAscii(std::string_view s, size_t i, size_t& len);
inline int32_t decodeAt(std::string_view s, size_t i, size_t& len) {
  const auto b = static_cast<unsigned char>(s[i]);
  if (b < 0x80) {
    len = 1;
    return b;
  }
  return decodeBeyondAscii(s, i, len);
}

// Appends the UTF-8 of c's simple lower-case form (c itself when it has none).
void appendLower(std::string& out, int32_t c);

}  // namespace velmorin::base::unicode
