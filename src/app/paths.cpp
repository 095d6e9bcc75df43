#include "app/paths.hpp"

#include "base/paths.hpp"
#include "copier/windows_names.hpp"

namespace velmorin::app {

using base::PathRules;

std::optional<std::string> windowsRefusedElement(std::string_view cleaned) {
  std::string_view rest = cleaned.substr(base::volumeLength(cleaned, PathRules::windows));
  while (!rest.empty()) {
    const size_t sep = rest.find('\\');
    std::string_view name = rest.substr(0, sep);
    if (!name.empty() && !copier::windowsHoldsName(name)) return std::string(name);
    if (sep == std::string_view::npos) break;
    rest.remove_prefix(sep + 1);
  }
  return std::nullopt;
}

char windowsDriveRoot(std::string_view cleaned) {
  if (base::volumeLength(cleaned, PathRules::windows) != 2 || cleaned.size() != 3 ||
      cleaned[2] != '\\') {
    return '\0';
  }
  const char d = cleaned[0];
  return d >= 'a' && d <= 'z' ? static_cast<char>(d - 'a' + 'A') : d;
}

}  // namespace velmorin::app
