#pragma once
// The bridge's secret: 256 random bits from the system's cryptographic source, written as
// 64 lowercase hexadecimal digits, made afresh at every start.
#include <string>
#include <string_view>

#include "model/error.hpp"

namespace velmorin::shell {

// Fails only when the system's random source cannot be read.
Result<std::string> newToken();

// Compares in time that depends on the lengths only, never on where the texts differ.
bool sameToken(std::string_view given, std::string_view expected);

}  // namespace velmorin::shell
