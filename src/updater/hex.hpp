#pragma once
// Keys travel as hexadecimal text: in the build options, the secret-key file and the
// publishing tool's output.
#include <span>
#include <string>
#include <string_view>

namespace velmorin::updater {

// Fills `out` from exactly 2 * out.size() digits of either case; false on any other text
// (out is then unspecified).
bool decodeHex(std::string_view hex, std::span<unsigned char> out);
std::string toHex(std::span<const unsigned char> bytes);  // lower case

}  // namespace velmorin::updater
