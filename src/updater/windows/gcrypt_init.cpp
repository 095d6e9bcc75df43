#include "updater/windows/gcrypt_init.hpp"

#include <gcrypt.h>

#include <mutex>

namespace velmorin::updater {

void initGcrypt() {
  static std::once_flag once;
  std::call_once(once, [] {
    gcry_check_version(nullptr);
    // Nothing secret is handled here (a public key, public data): no locked memory needed.
    gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
    gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
  });
}

}  // namespace velmorin::updater
