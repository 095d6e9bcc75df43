/*
 * Maps a file read-only and lends its bytes to a callback, whose result becomes the function's
 * own.
 */
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/linux/fd.hpp"
#include "updater/file_view.hpp"

namespace velmorin::updater {

Status viewFile(const std::filesystem::path& file, const ViewFunc& use) {
  base::Fd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return fail(sysError("open " + file.string(), errno));
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return fail(sysError("stat " + file.string(), errno));
  // mmap refuses a length of zero, so an empty file never reaches it.
  if (st.st_size == 0) {
    fd.reset();
    return use({});
  }
  const auto size = static_cast<size_t>(st.st_size);
  void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd.get(), 0);
  // Closing the descriptor may change errno, so the mmap error is kept first.
  const int err = errno;
  fd.reset();  // the mapping keeps the file's pages reachable
  if (map == MAP_FAILED) return fail(sysError("mmap " + file.string(), err));
  ::madvise(map, size, MADV_SEQUENTIAL);
  // The span ends with the munmap below; `use` must not keep it.
  Status result = use({static_cast<const unsigned char*>(map), size});
  ::munmap(map, size);
  return result;
}

}  // namespace velmorin::updater
