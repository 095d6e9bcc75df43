// Paths the page sends, by both platforms' rules. Cleaning is idempotent and never gives
// an empty path; dstInsideSrc, which takes cleaned paths, holds for a path and itself, and
// a target it calls inside has a relative path from the source that does not climb out
// of it and (POSIX) leads back to the target.
#include "app/paths.hpp"
#include "fuzz_input.hpp"

using namespace velmorin;

namespace {

struct Rules {
  std::string (*clean)(std::string_view);
  bool (*inside)(std::string_view, std::string_view);
  std::optional<std::string> (*rel)(std::string_view, std::string_view);
  char sep;
};

void check(const Rules& r, std::string_view source, std::string_view target) {
  const std::string s = r.clean(source);
  const std::string t = r.clean(target);
  FUZZ_CHECK(!s.empty());
  FUZZ_CHECK(r.clean(s) == s);
  FUZZ_CHECK(r.inside(s, s));
  if (!r.inside(s, t)) return;
  const auto rel = r.rel(s, t);
  FUZZ_CHECK(rel.has_value());
  FUZZ_CHECK(*rel != ".." && !rel->starts_with(std::string("..") + r.sep));
  if (r.sep == '/' && *rel != ".") FUZZ_CHECK(r.clean(s + "/" + *rel) == t);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const auto source = in.part();
  const auto target = in.rest();
  check({app::cleanPosixPath, app::dstInsideSrcPosix, app::relPosixPath, '/'}, source, target);
  check({app::cleanWindowsPath, app::dstInsideSrcWindows, app::relWindowsPath, '\\'}, source,
        target);
  (void)app::lastElement(app::cleanPath(source));
  return 0;
}
