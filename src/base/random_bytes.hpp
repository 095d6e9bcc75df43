#pragma once
// Bytes from the system's cryptographic random source: getrandom(2) on Linux,
// BCryptGenRandom on Windows.
#include <cstdint>
#include <span>

#include "base/error.hpp"

namespace velmorin::base {

// Fills all of `out`; fails only when the source cannot be read.
Status fillRandom(std::span<uint8_t> out);

}  // namespace velmorin::base
