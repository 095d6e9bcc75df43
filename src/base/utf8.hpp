#pragma once
// UTF-8 checks for text that comes from the file system, where a name may be any bytes.
// Everything Velmorin writes as JSON goes through these, so its files and answers stay
// valid UTF-8 whatever the disk holds.
#include <cstddef>
#include <string>
#include <string_view>

namespace velmorin::base {

// The length (1 to 4) of the well-formed UTF-8 sequence that s starts with; 0 when s is
// empty or starts with a byte that begins none (a stray continuation byte, an overlong
// form, a surrogate, a code point above U+10FFFF, a cut-off sequence).
size_t utf8SequenceLength(std::string_view s);

bool isValidUtf8(std::string_view s);

// s with every byte that is not part of a well-formed sequence replaced by U+FFFD.
std::string toValidUtf8(std::string_view s);

// Appends the UTF-8 form of c (at most U+10FFFF). A lone surrogate gets the three bytes of
// its number, which no UTF-8 check accepts: a name holding one stays recognisably broken.
void appendUtf8(std::string& out, char32_t c);

}  // namespace velmorin::base
