// The update configuration of velmorin_update_e2e_program. Linked before the updater
// library, it stands in for the built-in one, so that library's builtin_config object is
// never pulled in. The key is the test's own and stays compiled in; only the server's
// address comes from the environment, since the test's loopback port is known only when
// it runs.
#include <cstdlib>

#include "e2e_key.hpp"
#include "updater/config.hpp"

namespace velmorin::updater {

Config builtinConfig() {
  const char* url = std::getenv("VELMORIN_E2E_UPDATE_URL");
  Config config{url != nullptr ? url : "http://127.0.0.1:9", {}};
  const auto keys = testing::e2eKeyPair();
  std::copy(keys.pub.begin(), keys.pub.end(), config.publicKey.begin());
  return config;
}

}  // namespace velmorin::updater
