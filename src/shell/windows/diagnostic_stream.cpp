#include "shell/diagnostic_stream.hpp"

#include <windows.h>

namespace velmorin::shell {

std::tm localTimeOf(std::time_t t) {
  std::tm local{};
  localtime_s(&local, &t);
  return local;
}

void writeToStandardError(std::string_view line) {
  // The handle itself, not the C library's stream: one WriteFile per line keeps lines of
  // several threads apart. The bytes are UTF-8, as everywhere in the program.
  const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  if (err == nullptr || err == INVALID_HANDLE_VALUE) return;
  size_t done = 0;
  while (done < line.size()) {
    DWORD n = 0;
    if (!WriteFile(err, line.data() + done, static_cast<DWORD>(line.size() - done), &n, nullptr) ||
        n == 0) {
      break;
    }
    done += n;
  }
}

}  // namespace velmorin::shell
