#pragma once
// What the model asks of the system's C library, one file per system beside this one.
#include <cstdint>

namespace velmorin::model {

// The local time zone's offset from UTC, in seconds, at the given Unix time; 0 when the
// system cannot tell.
int32_t localOffsetAt(int64_t seconds);

}  // namespace velmorin::model
