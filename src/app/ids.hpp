#pragma once
// Task identifiers: 16 lowercase hexadecimal digits from 8 bytes of the system's
// cryptographic random source.
#include <string>

#include "base/error.hpp"

namespace velmorin::app {

// Fails only when the system's random source cannot be read.
Result<std::string> newID();

}  // namespace velmorin::app
