/*
 * Decodes and lower-cases single code points through utf8proc.
 */
#include "base/unicode.hpp"

#include <utf8proc.h>

namespace velmorin::base::unicode {

int32_t decodeBeyondAscii(std::string_view s, size_t i, size_t& len) {
  utf8proc_int32_t c = -1;
  auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(s.data() + i),
                            static_cast<utf8proc_ssize_t>(s.size() - i), &c);
  // Even on failure len is 1, so a loop that steps by len still advances.
  if (n <= 0) {
    len = 1;
    return -1;
  }
  len = static_cast<size_t>(n);
  return c;
}

void appendLower(std::string& out, int32_t c) {
  // Four bytes hold the longest UTF-8 form.
  utf8proc_uint8_t buf[4];
  auto n = utf8proc_encode_char(utf8proc_tolower(c), buf);
  out.append(reinterpret_cast<const char*>(buf), static_cast<size_t>(n));
}

}  // namespace velmorin::base::unicode
