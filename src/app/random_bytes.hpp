#pragma once
// Bytes from the system's cryptographic random source: getrandom(2) on Linux,
// BCryptGenRandom on Windows.
#include <cstddef>
#include <cstdint>

#include "model/error.hpp"

namespace velmorin::app {

// Fills all n bytes; fails only when the source cannot be read.
Status randomBytes(uint8_t* out, size_t n);

}  // namespace velmorin::app
