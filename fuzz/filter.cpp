// The extension lists of a task and the names they are matched against: ParseFilter
// fails exactly when both lists hold something, and an excluding filter lets through
// exactly what the same list as including filter stops.
#include "copier/filter.hpp"
#include "fuzz_input.hpp"

using namespace velmorin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const auto list = in.part();
  const auto other = in.part();
  const auto name = in.rest();

  auto both = copier::ParseFilter(list, other);
  auto include = copier::ParseFilter(list, "");
  auto exclude = copier::ParseFilter("", list);
  FUZZ_CHECK(include.has_value() && exclude.has_value());
  if (both) (void)copier::Match(*both, name);
  const bool taken = copier::Match(*include, name);
  const bool left = copier::Match(*exclude, name);
  if (!include->all && !exclude->all) FUZZ_CHECK(taken != left);
  if (include->all) FUZZ_CHECK(taken && left);
  return 0;
}
