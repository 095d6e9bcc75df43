// RFC 3339 times from the task file and the page: a time that parses writes back as text
// that parses to the same instant.
#include "model/moment.hpp"
#include "fuzz_input.hpp"

using namespace velmorin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto m = model::parseRFC3339(text);
  if (!m) return 0;
  const std::string written = m->toRFC3339();
  auto again = model::parseRFC3339(written);
  FUZZ_CHECK(again.has_value());
  FUZZ_CHECK(*again == *m);
  FUZZ_CHECK(again->toRFC3339() == written);
  return 0;
}
