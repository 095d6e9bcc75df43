#pragma once
// The diagnostic stream: one line per message on standard error, prefixed with the local
// date and time ("2026/12/15 09:30:00 "). The user never sees it; there are no log files.
#include <string_view>

namespace velmorin::shell {

// Writes the whole line at once, so lines from several threads never interleave.
void writeDiagnostic(std::string_view message);

}  // namespace velmorin::shell
