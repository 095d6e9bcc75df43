// The host's path rules on Linux: POSIX, case-sensitive.
#include <cstdlib>
#include <memory>

#include "app/paths.hpp"

namespace velmorin::app {

std::string cleanPath(std::string_view path) { return cleanPosixPath(path); }
bool isAbsPath(std::string_view path) { return path.starts_with('/'); }
bool dstInsideSrc(std::string_view s, std::string_view t) { return dstInsideSrcPosix(s, t); }
std::string pathKey(std::string_view cleaned) { return std::string(cleaned); }
std::string childPath(std::string_view dir, std::string_view name) {
  std::string out(dir);
  if (!out.empty() && out.back() != '/') out.push_back('/');
  out.append(name);
  return out;
}
std::string lastElement(std::string_view cleaned) {
  if (cleaned == "/") return "/";
  const size_t slash = cleaned.rfind('/');
  return std::string(slash == std::string_view::npos ? cleaned : cleaned.substr(slash + 1));
}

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
      return rest.empty() ? out : childPath(out, rest);
    }
    const size_t slash = head.rfind('/');
    if (slash == std::string_view::npos || head.size() <= 1) return std::string(cleaned);
    head = head.substr(0, slash == 0 ? 1 : slash);
  }
}

}  // namespace velmorin::app
