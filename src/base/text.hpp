#pragma once
// Two rules about text that every layer applies to what it is given: a NUL byte, which no
// path can hold, and the white space around what a user typed or a file holds.
#include <string_view>

namespace velmorin::base {

inline bool hasNul(std::string_view s) { return s.find('\0') != std::string_view::npos; }

// s without white space at either end: ASCII's (tab to carriage return, space) and Unicode's
// categories Zs, Zl and Zp with U+0085, a fixed set so that every system trims alike. Bytes
// that are not UTF-8 are kept.
std::string_view trimSpace(std::string_view s);

}  // namespace velmorin::base
