#include "copier/read_back.hpp"

#include <windows.h>

#include "copier/fs.hpp"

namespace velmorin::copier {

Status readyForReadBack(void* file, std::string_view path, int64_t, int64_t) {
  // What the cache still holds is written to the disk; the read-back's own unbuffered
  // handle then reads it from there.
  if (!FlushFileBuffers(static_cast<HANDLE>(file))) {
    return fail(pathError("write", path, static_cast<int>(GetLastError())));
  }
  return {};
}

}  // namespace velmorin::copier
