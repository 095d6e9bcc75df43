/*
 * Works on the text of a name alone and never asks the file system. entryPathBelow has cleanPath
 * fold the name first and then judges only the front of the result, which is enough because a ".."
 * that survives folding stands before all other elements.
 */
#include "updater/entry_path.hpp"

#include <vector>

namespace velmorin::updater {
namespace {

bool isSeparator(char c, PathRules rules) {
  return c == '/' || (rules == PathRules::windows && c == '\\');
}

// "C:" at the start of a Windows name.
size_t volumeLength(std::string_view name, PathRules rules) {
  if (rules != PathRules::windows || name.size() < 2 || name[1] != ':') return 0;
  const char d = name[0];
  return ((d >= 'a' && d <= 'z') || (d >= 'A' && d <= 'Z')) ? 2 : 0;
}

}  // namespace

std::string cleanPath(std::string_view name, PathRules rules) {
  const char sep = rules == PathRules::windows ? '\\' : '/';
  const size_t volume = volumeLength(name, rules);
  std::string out(name.substr(0, volume));
  std::string_view rest = name.substr(volume);
  const bool rooted = !rest.empty() && isSeparator(rest.front(), rules);

  std::vector<std::string_view> parts;
  size_t pos = 0;
  while (pos <= rest.size()) {
    size_t end = pos;
    while (end < rest.size() && !isSeparator(rest[end], rules)) ++end;
    const std::string_view part = rest.substr(pos, end - pos);
    // When the element ends at rest.size(), this puts pos one past it and ends the loop.
    pos = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // "a/../../b" drops "a", keeps the second ".." and gives "../b"; "/../b" gives "/b".
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else if (!rooted) {
        parts.push_back(part);
      }  // ".." above the root stays at the root
      continue;
    }
    parts.push_back(part);
  }

  if (rooted) out += sep;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += sep;
    out += parts[i];
  }
  if (out.empty()) return std::string(1, '.');
  return out;
}

std::optional<std::string> entryPathBelow(std::string_view name, PathRules rules) {
  std::string cleaned = cleanPath(name, rules);
  if (cleaned.starts_with("..")) return std::nullopt;
  // The cleaned name must be tested, not the raw one: under Windows rules "a/../C:/x" shows its
  // drive only after folding. front() is valid because cleanPath never returns empty text.
  if (isSeparator(cleaned.front(), rules) || volumeLength(cleaned, rules) > 0) {
    return std::nullopt;
  }
  if (cleaned == ".") cleaned.clear();
  return cleaned;
}

}  // namespace velmorin::updater
