// Stands in for the copier's step between a verified copy's write and its read-back (linked
// before the copier library, whose file defines nothing else): a file whose path holds
// "altered" gets its first byte changed there, the way a disk or a cable that garbles data
// would leave it, and one whose path holds "altered_last" its last byte, as the range that
// ends the file is made ready (for a large file the last of its segments); then the step
// is taken as the real one takes it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "copier/fs.hpp"
#include "copier/read_back.hpp"

namespace velmorin::copier {

namespace {

Status flipByte(int file, std::string_view path, int64_t at) {
  char byte = 0;
  if (::pread(file, &byte, 1, at) != 1) return fail(pathError("read", path, errno));
  byte = static_cast<char>(byte ^ 0x20);
  if (::pwrite(file, &byte, 1, at) != 1) return fail(pathError("write", path, errno));
  return {};
}

}  // namespace

Status readyForReadBack(int file, std::string_view path, int64_t offset, int64_t length) {
  if (length > 0 && path.find("altered_last") != std::string_view::npos) {
    struct stat st {};
    if (::fstat(file, &st) != 0) return fail(pathError("stat", path, errno));
    if (offset + length == st.st_size) {
      if (auto flipped = flipByte(file, path, st.st_size - 1); !flipped) return flipped;
    }
  } else if (offset == 0 && length > 0 && path.find("altered") != std::string_view::npos) {
    if (auto flipped = flipByte(file, path, 0); !flipped) return flipped;
  }
  if (::fdatasync(file) != 0) return fail(pathError("write", path, errno));
  ::posix_fadvise(file, offset, length, POSIX_FADV_DONTNEED);
  return {};
}

}  // namespace velmorin::copier
