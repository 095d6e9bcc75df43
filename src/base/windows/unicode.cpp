/*
 * Decodes single UTF-8 sequences and appends the lower case of a code point as UTF-8, using the
 * system's locale-independent mapping.
 */
#include "base/unicode.hpp"

#include <windows.h>

#include "base/utf8.hpp"

namespace velmorin::base::unicode {

// An ill-formed sequence gives -1 with len 1, so the caller can step over one byte and go on.
int32_t decodeBeyondAscii(std::string_view s, size_t i, size_t& len) {
  const size_t n = base::utf8SequenceLength(s.substr(i));
  if (n == 0) {
    len = 1;
    return -1;
  }
  len = n;
  const auto* b = reinterpret_cast<const unsigned char*>(s.data() + i);
  // Indexed by sequence length, to strip the length bits of the lead byte: E2 82 AC has n = 3, E2
  // & 0F = 2, and the next two bytes bring it to 0x20AC.
  static constexpr unsigned char kLead[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  int32_t c = b[0] & kLead[n];
  for (size_t k = 1; k < n; ++k) c = (c << 6) | (b[k] & 0x3F);
  return c;
}

// The system's lower-casing of one code point, which maps UTF-16 unit by unit and so never
// changes a length: the simple mapping.
void appendLower(std::string& out, int32_t c) {
  wchar_t in[2], lower[2];
  int units = 1;
  if (c >= 0x10000) {
    // U+10400 leaves 0x400, which splits into D801 and DC00.
    in[0] = static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
    in[1] = static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    units = 2;
  } else {
    in[0] = static_cast<wchar_t>(c);
  }
  const int n = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, in, units, lower, 2, nullptr,
                              nullptr, 0);
  // Stays c when the mapping fails or returns another length.
  char32_t result = static_cast<char32_t>(c);
  if (n == 1 && units == 1) {
    result = lower[0];
  } else if (n == 2 && units == 2 && lower[0] >= 0xD800 && lower[0] < 0xDC00) {
    result = 0x10000 + ((static_cast<char32_t>(lower[0]) - 0xD800) << 10) +
             (static_cast<char32_t>(lower[1]) - 0xDC00);
  }
  if (result >= 0xD800 && result < 0xE000) result = static_cast<char32_t>(c);
  base::appendUtf8(out, result);
}

}  // namespace velmorin::base::unicode
