/*
 * Maps a file read-only and lends its bytes to a callback for the length of one call, whose result
 * becomes the function's own.
 */
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "updater/file_view.hpp"

namespace velmorin::updater {

Status viewFile(const std::filesystem::path& file, const ViewFunc& use) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(sysError("open " + file.string(), errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    // Saved first, since close may overwrite errno.
    const int err = errno;
    ::close(fd);
    return fail(sysError("stat " + file.string(), err));
  }
  // mmap refuses a length of zero, so an empty file is passed on as an empty span.
  if (st.st_size == 0) {
    ::close(fd);
    return use({});
  }
  const auto size = static_cast<size_t>(st.st_size);
  void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  const int err = errno;
  ::close(fd);  // the mapping keeps the file's pages reachable
  if (map == MAP_FAILED) return fail(sysError("mmap " + file.string(), err));
  ::madvise(map, size, MADV_SEQUENTIAL);
  // The span dies with munmap below, so the callback must not keep it.
  Status result = use({static_cast<const unsigned char*>(map), size});
  ::munmap(map, size);
  return result;
}

}  // namespace velmorin::updater
