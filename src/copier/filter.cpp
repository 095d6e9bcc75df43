#include "copier/filter.hpp"

#include "base/text.hpp"
#include "base/unicode.hpp"
#include "copier/texts.hpp"

namespace velmorin::copier {
using base::trimSpace;
using base::unicode::decodeAt;

std::string lowerSimple(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0, len = 0; i < s.size(); i += len) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      len = 1;
      out.push_back(static_cast<char>(b >= 'A' && b <= 'Z' ? b + ('a' - 'A') : b));
      continue;
    }
    const int32_t c = decodeAt(s, i, len);
    if (c < 0) {
      out.push_back(s[i]);
      continue;
    }
    base::unicode::appendLower(out, c);
  }
  return out;
}

namespace {

// What a list may be split at: the ASCII comma and semicolon, and what a Chinese input
// method types in their place (full-width comma and semicolon, the ideographic comma).
constexpr std::string_view kSeparators[] = {",", ";", "\uFF0C", "\uFF1B", "\u3001"};

// The first separator in `list` and its length in bytes; npos when there is none.
size_t findSeparator(std::string_view list, size_t& length) {
  size_t at = std::string_view::npos;
  length = 0;
  for (std::string_view sep : kSeparators) {
    const size_t found = list.substr(0, at).find(sep);
    if (found != std::string_view::npos) {
      at = found;
      length = sep.size();
    }
  }
  return at;
}

}  // namespace

Result<ExtFilter> ParseFilter(std::string_view include, std::string_view exclude) {
  include = trimSpace(include);
  exclude = trimSpace(exclude);
  if (!include.empty() && !exclude.empty()) return fail(std::string(texts::BothFilterLists));

  ExtFilter f;
  f.exclude = !exclude.empty();
  std::string_view list = f.exclude ? exclude : include;
  if (list.empty()) {
    f.all = true;
    return f;
  }
  while (true) {
    size_t sepLen = 0;
    const size_t comma = findSeparator(list, sepLen);
    std::string item = lowerSimple(trimSpace(list.substr(0, comma)));
    if (!item.empty() && item.front() == '.') item.erase(0, 1);
    if (item == "*") {
      f.all = true;
      f.set.clear();
      return f;
    }
    if (!item.empty()) f.set.insert(std::move(item));
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + sepLen);
  }
  if (f.set.empty()) f.all = true;
  return f;
}

bool Match(const ExtFilter& f, std::string_view name) {
  if (f.all) return true;
  // Stops behind the last dot or separator: "a.tar.gz" gives "gz", while "dir.d/readme" stops at
  // the slash and has no extension.
  size_t i = name.size();
  while (i > 0 && name[i - 1] != '.' && name[i - 1] != '/' && name[i - 1] != '\\') --i;
  std::string_view ext;
  if (i > 0 && name[i - 1] == '.') ext = name.substr(i);  // the dot itself already left out
  const bool found = !ext.empty() && f.set.contains(lowerSimple(ext));
  // A name without an extension fails an include list and passes an exclude list.
  return f.exclude ? !found : found;
}

}  // namespace velmorin::copier
