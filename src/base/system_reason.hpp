#pragma once
// Chinese reasons for the system errors users meet most (not found, access denied, in use by
// another program, disk full, read-only, name too long, path not found, timed out, too many
// open files), so that a failure the page shows says in Chinese what went wrong. The system's
// own text follows in parentheses; any other error keeps the system's text alone.
#include <cstdint>
#include <string>
#include <string_view>

namespace velmorin {

// The reason for an errno value (of the host's C library); empty when there is none.
std::string_view errnoReason(int err);
// The reason for a Windows error code (GetLastError, WinHTTP); empty when there is none. The
// codes are Windows' numbers, so the table reads the same on every host.
std::string_view windowsReason(uint32_t code);
// "<reason> (<system text>)"; the system's text alone when there is no reason, the reason
// alone when the system says nothing.
std::string withReason(std::string_view reason, std::string_view systemText);

}  // namespace velmorin
