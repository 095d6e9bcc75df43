// Stands in for the copier's step between a verified copy's write and its read-back (linked
// before the copier library, whose file defines nothing else): a file whose path holds
// "altered" gets its first byte changed there, the way a disk or a cable that garbles data
// would leave it; then the step is taken as the real one takes it.
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "copier/fs.hpp"
#include "copier/read_back.hpp"

namespace velmorin::copier {

Status readyForReadBack(int file, std::string_view path, int64_t offset, int64_t length) {
  if (offset == 0 && length > 0 && path.find("altered") != std::string_view::npos) {
    char first = 0;
    if (::pread(file, &first, 1, 0) != 1) return fail(pathError("read", path, errno));
    first = static_cast<char>(first ^ 0x20);
    if (::pwrite(file, &first, 1, 0) != 1) return fail(pathError("write", path, errno));
  }
  if (::fdatasync(file) != 0) return fail(pathError("write", path, errno));
  ::posix_fadvise(file, offset, length, POSIX_FADV_DONTNEED);
  return {};
}

}  // namespace velmorin::copier
