// Paths the page sends, by both platforms' rules. Cleaning is idempotent and never gives
// an empty path; isAtOrBelow, which takes cleaned paths, holds for a path and itself, and
// a target it calls inside has a relative path from the source that does not climb out
// of it and (POSIX) leads back to the target.
#include "base/paths.hpp"
#include "fuzz_input.hpp"

using namespace velmorin;
using base::PathRules;

namespace {

void check(PathRules rules, std::string_view source, std::string_view target) {
  const char sep = base::pathSeparator(rules);
  const std::string s = base::cleanPath(source, rules);
  const std::string t = base::cleanPath(target, rules);
  FUZZ_CHECK(!s.empty());
  FUZZ_CHECK(base::cleanPath(s, rules) == s);
  FUZZ_CHECK(base::isAtOrBelow(s, s, rules));
  if (!base::isAtOrBelow(s, t, rules)) return;
  const auto rel = base::relPath(s, t, rules);
  FUZZ_CHECK(rel.has_value());
  FUZZ_CHECK(*rel != ".." && !rel->starts_with(std::string("..") + sep));
  if (sep == '/' && *rel != ".") FUZZ_CHECK(base::cleanPath(s + "/" + *rel, rules) == t);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const auto source = in.part();
  const auto target = in.rest();
  check(PathRules::posix, source, target);
  check(PathRules::windows, source, target);
  (void)base::baseName(base::cleanPath(source));
  return 0;
}
