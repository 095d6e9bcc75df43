#pragma once
// The system's side of the diagnostic stream: the local time of a moment and one write of
// a whole line to standard error.
#include <ctime>
#include <string_view>

namespace velmorin::shell {

std::tm localTimeOf(std::time_t t);

// Writes all of `line` with as few system calls as the system allows; errors are ignored
// (there is nowhere left to report them).
void writeToStandardError(std::string_view line);

}  // namespace velmorin::shell
