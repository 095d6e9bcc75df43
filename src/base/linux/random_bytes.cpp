/*
 * Fills a buffer from the kernel's random source, looping because getrandom may return fewer bytes
 * than asked or be interrupted by a signal.
 */
#include "base/random_bytes.hpp"

#include <sys/random.h>

#include <cerrno>

namespace velmorin::base {

Status fillRandom(std::span<uint8_t> out) {
  size_t got = 0;
  while (got < out.size()) {
    ssize_t n = getrandom(out.data() + got, out.size() - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(sysError("getrandom", errno));
    }
    got += static_cast<size_t>(n);
  }
  return {};
}

}  // namespace velmorin::base
