#include "updater/entry_path.hpp"

namespace velmorin::updater {

std::optional<std::string> entryPathBelow(std::string_view name, base::PathRules rules) {
  // A drive that cleaning brings to the front stays in sight, so that it is refused below
  // like any other volume.
  std::string cleaned = base::cleanPath(name, rules, base::DriveLikeStart::asCleaned);
  if (cleaned.starts_with("..")) return std::nullopt;
  if (base::isPathSeparator(cleaned.front(), rules) || base::volumeLength(cleaned, rules) > 0) {
    return std::nullopt;
  }
  if (cleaned == ".") cleaned.clear();
  return cleaned;
}

}  // namespace velmorin::updater
