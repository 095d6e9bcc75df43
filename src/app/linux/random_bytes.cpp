/*
 * Fills the whole buffer from getrandom, which may return fewer bytes than asked or be interrupted
 * by a signal, hence the loop.
 */
#include "app/random_bytes.hpp"

#include <sys/random.h>

#include <cerrno>

namespace velmorin::app {

Status randomBytes(uint8_t* out, size_t n) {
  size_t got = 0;
  while (got < n) {
    const ssize_t r = getrandom(out + got, n - got, 0);
    if (r < 0) {
      if (errno == EINTR) continue;
      return fail(sysError("getrandom", errno));
    }
    got += static_cast<size_t>(r);
  }
  return {};
}

}  // namespace velmorin::app
