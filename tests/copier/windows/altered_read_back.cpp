// Stands in for the copier's step between a verified copy's write and its read-back (linked
// before the copier library, whose file defines nothing else): a file whose path holds
// "altered" gets its first byte changed there, the way a disk or a cable that garbles data
// would leave it; then the step is taken as the real one takes it.
#include <windows.h>

#include <string>

#include "copier/fs.hpp"
#include "copier/read_back.hpp"

namespace velmorin::copier {

Status readyForReadBack(void* file, std::string_view path, int64_t, int64_t length) {
  const HANDLE h = static_cast<HANDLE>(file);
  if (length > 0 && path.find("altered") != std::string_view::npos) {
    OVERLAPPED at{};
    char first = 0;
    DWORD n = 0;
    if (!ReadFile(h, &first, 1, &n, &at) || n != 1) {
      return fail(pathError("read", path, static_cast<int>(GetLastError())));
    }
    first = static_cast<char>(first ^ 0x20);
    at = OVERLAPPED{};
    if (!WriteFile(h, &first, 1, &n, &at) || n != 1) {
      return fail(pathError("write", path, static_cast<int>(GetLastError())));
    }
  }
  if (!FlushFileBuffers(h)) return fail(pathError("write", path, static_cast<int>(GetLastError())));
  return {};
}

}  // namespace velmorin::copier
