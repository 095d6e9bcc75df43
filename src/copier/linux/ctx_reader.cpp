/*
 * Moves a copy's bytes either through the caller's buffer or inside the kernel; each call checks
 * for cancellation first and reports the bytes it moved. Both ways advance the descriptor's own
 * offset, so a copy begun with transfer can go on with read where it stopped.
 */
#include "copier/ctx_reader.hpp"

#include <unistd.h>

#include <cerrno>
#include <string>

#include "copier/fs.hpp"

namespace velmorin::copier {

Result<size_t> ctxReader::read(std::span<char> buf) {
  if (auto err = ctx.Err()) return fail(*err);
  ssize_t n;
  do {
    n = ::read(r, buf.data(), buf.size());
  } while (n < 0 && errno == EINTR);
  if (n < 0) return fail(pathError("read", path, errno));
  if (n > 0 && onBytes) onBytes(n);
  return static_cast<size_t>(n);
}

Result<size_t> ctxReader::transfer(int out, std::string_view outPath, size_t max, bool& supported) {
  if (auto err = ctx.Err()) return fail(*err);
  ssize_t n;
  do {
    n = ::copy_file_range(r, nullptr, out, nullptr, max, 0);
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    const int err = errno;
    switch (err) {
      case EXDEV:   // two file systems that cannot copy between each other
      case EINVAL:  // not regular files, or the file system refuses
      case ENOSYS:
      case EOPNOTSUPP:  // also ENOTSUP on Linux
      case EBADF:
        // Not a failure: 0 with supported cleared asks for read instead, 0 with it untouched means
        // the source ended.
        supported = false;
        return 0;
      case ENOSPC:
      case EDQUOT:
      case EFBIG:
        return fail(pathError("write", outPath, err));
      default:
        return fail(pathError("read", path, err));
    }
  }
  if (n > 0 && onBytes) onBytes(n);
  return static_cast<size_t>(n);
}

}  // namespace velmorin::copier
