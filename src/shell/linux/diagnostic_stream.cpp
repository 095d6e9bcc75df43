/*
 * Converts times to local time and writes diagnostic lines straight to standard error, without a
 * buffer.
 */
#include "shell/diagnostic_stream.hpp"

#include <unistd.h>

namespace velmorin::shell {

std::tm localTimeOf(std::time_t t) {
  std::tm local{};
  // The reentrant form fills our own struct, so threads share no static result.
  localtime_r(&t, &local);
  return local;
}

void writeToStandardError(std::string_view line) {
  size_t done = 0;
  while (done < line.size()) {
    ssize_t n = ::write(STDERR_FILENO, line.data() + done, line.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
}

}  // namespace velmorin::shell
