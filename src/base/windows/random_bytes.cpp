#include "base/random_bytes.hpp"

#include <windows.h>
// bcrypt.h needs the types of windows.h.
#include <bcrypt.h>

#include <string>

namespace velmorin::base {

Status fillRandom(std::span<uint8_t> out) {
  if (out.empty()) return {};  // BCryptGenRandom refuses a buffer without an address
  const NTSTATUS status = BCryptGenRandom(nullptr, out.data(), static_cast<ULONG>(out.size()),
                                          BCRYPT_USE_SYSTEM_PREFERRED_RNG);
  if (!BCRYPT_SUCCESS(status)) {
    return fail("BCryptGenRandom: status " + std::to_string(static_cast<unsigned long>(status)));
  }
  return {};
}

}  // namespace velmorin::base
