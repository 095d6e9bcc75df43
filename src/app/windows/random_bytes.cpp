// Compiled only for Windows.
#include "app/random_bytes.hpp"

#include <windows.h>
#include <bcrypt.h>

#include "model/windows/wide.hpp"

namespace velmorin::app {

// The null algorithm handle is only valid together with the system-preferred flag. A negative
// NTSTATUS is an error.
Status randomBytes(uint8_t* out, size_t n) {
  const NTSTATUS status = BCryptGenRandom(nullptr, out, static_cast<ULONG>(n),
                                          BCRYPT_USE_SYSTEM_PREFERRED_RNG);
  if (status < 0) return fail("BCryptGenRandom: status " + std::to_string(status));
  return {};
}

}  // namespace velmorin::app
