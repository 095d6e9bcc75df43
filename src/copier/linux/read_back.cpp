#include "copier/read_back.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "copier/fs.hpp"

namespace velmorin::copier {

Status readyForReadBack(int file, std::string_view path, int64_t offset, int64_t length) {
  // Writing the range and waiting for it leaves its pages clean, and only clean pages can
  // be dropped; unlike fdatasync it commits no journal, which for a small file costs five
  // times the copy. The run's write-out of the volume before "done" makes it lasting.
  constexpr unsigned kWriteAndWait =
      SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER;
  int done;
  do {
    done = ::sync_file_range(file, offset, length, kWriteAndWait);
  } while (done != 0 && errno == EINTR);
  // A file system that cannot write a range out is written out whole.
  if (done != 0 && (errno == EINVAL || errno == ENOSYS || errno == ESPIPE)) {
    done = ::fdatasync(file);
  }
  if (done != 0) return fail(pathError("write", path, errno));
  if (const int err = ::posix_fadvise(file, offset, length, POSIX_FADV_DONTNEED); err != 0) {
    return fail(pathError("read", path, err));
  }
  return {};
}

}  // namespace velmorin::copier
