// Compiled with VELMORIN_UPDATE_URL and VELMORIN_UPDATE_PUBKEY from the build options; the
// build checks the key's form, so decoding it cannot fail here.
#include "updater/config.hpp"

#ifndef VELMORIN_UPDATE_URL
#error "VELMORIN_UPDATE_URL must be defined by the build"
#endif
#ifndef VELMORIN_UPDATE_PUBKEY
#error "VELMORIN_UPDATE_PUBKEY must be defined by the build"
#endif

namespace velmorin::updater {

Config builtinConfig() {
  static_assert(std::string_view(VELMORIN_UPDATE_PUBKEY).size() == 64);
  return Config{VELMORIN_UPDATE_URL, parsePublicKey(VELMORIN_UPDATE_PUBKEY).value()};
}

}  // namespace velmorin::updater
