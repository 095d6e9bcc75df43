#pragma once
// The extension filter of a run: built once from a task's two extension lists, read-only
// afterwards and safe to share between threads. Match answers whether a file takes part.
#include <string>
#include <string_view>
#include <unordered_set>

#include "base/error.hpp"

namespace velmorin::copier {

struct ExtFilter {
  bool exclude = false;  // true: set lists extensions to leave out; false: the only ones to take
  bool all = false;      // the filter is off: every name passes
  std::unordered_set<std::string> set;  // lower case, no leading dot; empty when all is set
};

// Builds the filter from the raw IncludeExt and ExcludeExt texts (include first). Items are
// separated by "," or ";", or by "，", "；" and "、" as a Chinese input method types them.
// Fails, returning no filter, when both lists hold something.
Result<ExtFilter> ParseFilter(std::string_view include, std::string_view exclude);

// Whether a file named `name` (a bare name or a whole path) takes part. Only the last
// extension counts, compared without letter case.
bool Match(const ExtFilter& f, std::string_view name);
// An absent filter lets everything through.
inline bool Match(const ExtFilter* f, std::string_view name) {
  return f == nullptr || Match(*f, name);
}

// Unicode simple lower-casing; bytes that are not valid UTF-8 are kept as they are.
std::string lowerSimple(std::string_view s);

}  // namespace velmorin::copier
