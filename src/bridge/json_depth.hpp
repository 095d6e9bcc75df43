#pragma once
// How deep a JSON text nests, found by one pass over its bytes without building anything:
// the bridge refuses a body nested too deeply before the JSON library ever sees it (a
// library building eight million nested arrays takes gigabytes).
#include <cstddef>
#include <string_view>

namespace velmorin::bridge {

inline constexpr size_t kMaxJsonDepth = 64;

// False when some array or object in `text` lies deeper than `maxDepth` levels ("[1]" is
// one level). Brackets inside strings do not count; the text need not be valid JSON, the
// parser that comes after judges that.
bool nestsWithin(std::string_view text, size_t maxDepth = kMaxJsonDepth);

}  // namespace velmorin::bridge
