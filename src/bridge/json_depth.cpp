/*
 * Counts open brackets byte by byte and gives up at the first one past the limit.
 */
#include "bridge/json_depth.hpp"

namespace velmorin::bridge {

bool nestsWithin(std::string_view text, size_t maxDepth) {
  size_t depth = 0;
  bool inString = false;
  bool escaped = false;
  for (char c : text) {
    if (inString) {
      // The byte after a backslash is skipped, so in "a\"[" neither the quote nor the bracket
      // counts.
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    switch (c) {
      case '"':
        inString = true;
        break;
      case '[':
      case '{':
        if (++depth > maxDepth) return false;
        break;
      case ']':
      case '}':
        // Stray closers stop at zero; wrapping would make "]][" look too deep.
        if (depth > 0) --depth;
        break;
      default:
        break;
    }
  }
  return true;
}

}  // namespace velmorin::bridge
