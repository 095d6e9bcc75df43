// The settings file: any text decodes over the defaults without failing, and what is
// written back decodes to the same settings.
#include "settings/settings.hpp"
#include "fuzz_input.hpp"

using namespace velmorin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const settings::Settings s = settings::decodeOver(settings::Settings{}, text);
  FUZZ_CHECK(settings::decodeOver(settings::Settings{!s.AutoStart, !s.AutoRunPlans},
                                  settings::encode(s)) == s);
  return 0;
}
