// The App's path policy on Linux, which holds any name and resolves links by realpath.
#include <cstdlib>
#include <memory>

#include "app/paths.hpp"
#include "base/paths.hpp"

namespace velmorin::app {

std::optional<std::string> refusedElement(std::string_view) { return std::nullopt; }

std::string resolvedPath(std::string_view cleaned) {
  // Walk up until a prefix exists; the elements left over are appended as written, since
  // what does not exist yet holds no links.
  std::string_view head = cleaned;
  while (true) {
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(std::string(head).c_str(), nullptr),
                                                     &std::free);
    if (real) {
      std::string out = real.get();
      std::string_view rest = cleaned.substr(head.size());
      while (rest.starts_with('/')) rest.remove_prefix(1);
      return rest.empty() ? out : base::joinPath(out, rest);
    }
    const size_t slash = head.rfind('/');
    if (slash == std::string_view::npos || head.size() <= 1) return std::string(cleaned);
    head = head.substr(0, slash == 0 ? 1 : slash);
  }
}

}  // namespace velmorin::app
