/*
 * Joins stamp, message and line end into one string before the single write, so a message brings
 * no newline of its own.
 */
#include "shell/diagnostics.hpp"

#include <ctime>
#include <string>

#include "shell/diagnostic_stream.hpp"

namespace velmorin::shell {

void writeDiagnostic(std::string_view message) {
  const std::tm local = localTimeOf(std::time(nullptr));
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S ", &local);
  std::string line = stamp;
  line += message;
  line += '\n';
  writeToStandardError(line);
}

}  // namespace velmorin::shell
