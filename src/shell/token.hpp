#pragma once
// The bridge's secret: 256 random bits from the system's cryptographic source, written as
// 64 lowercase hexadecimal digits, made afresh at every start.
#include <string>

#include "base/error.hpp"

namespace velmorin::shell {

// Fails only when the system's random source cannot be read.
Result<std::string> newToken();

}  // namespace velmorin::shell
