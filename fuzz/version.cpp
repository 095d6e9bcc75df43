// The version file from the update server and the comparison of what it names: a total
// order (antisymmetric, reflexive) over whatever the server sends.
#include "updater/version.hpp"
#include "fuzz_input.hpp"

using namespace velmorin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const std::string a = updater::parseRemoteVersion(in.part());
  const std::string b = updater::parseRemoteVersion(in.rest());
  const int ab = updater::compareVersions(a, b);
  FUZZ_CHECK(ab >= -1 && ab <= 1);
  FUZZ_CHECK(updater::compareVersions(b, a) == -ab);
  FUZZ_CHECK(updater::compareVersions(a, a) == 0);
  return 0;
}
