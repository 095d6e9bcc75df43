#include "base/windows/gcrypt_init.hpp"

#include <gcrypt.h>

#include <mutex>

namespace velmorin::base {

void initGcrypt() {
  static std::once_flag once;
  std::call_once(once, [] {
    gcry_check_version(nullptr);
    // No secret key is ever handled (public keys, digests of files): no locked memory needed.
    gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
    gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
  });
}

}  // namespace velmorin::base
