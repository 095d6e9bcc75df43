// The host's path rules on Windows: drives and shares, letter case folded. Compiled only
// for Windows.
#include <optional>

#include "app/paths.hpp"
#include "base/windows/wide.hpp"

namespace velmorin::app {

std::string cleanPath(std::string_view path) { return cleanWindowsPath(path); }
bool isAbsPath(std::string_view path) { return isAbsWindowsPath(path); }
bool dstInsideSrc(std::string_view s, std::string_view t) { return dstInsideSrcWindows(s, t); }
std::string pathKey(std::string_view cleaned) { return windowsPathKey(cleaned); }
std::string childPath(std::string_view dir, std::string_view name) {
  std::string out(dir);
  if (!out.empty() && out.back() != '\\') out.push_back('\\');
  out.append(name);
  return out;
}
std::string lastElement(std::string_view cleaned) { return windowsLastElement(cleaned); }
std::optional<std::string> refusedElement(std::string_view cleaned) {
  return windowsRefusedElement(cleaned);
}

namespace {

// The final path of an existing file or folder (links and junctions followed), without the
// \\?\ prefix; nothing when it cannot be opened.
std::optional<std::string> finalPath(const std::string& path) {
  auto wide = win::toWidePath(path);
  if (!wide) return std::nullopt;
  HANDLE h = CreateFileW(wide->c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  std::wstring out(MAX_PATH, L'\0');
  DWORD n = GetFinalPathNameByHandleW(h, out.data(), static_cast<DWORD>(out.size()),
                                      FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (n >= out.size()) {
    out.resize(n);
    n = GetFinalPathNameByHandleW(h, out.data(), static_cast<DWORD>(out.size()),
                                  FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  }
  CloseHandle(h);
  if (n == 0 || n >= out.size()) return std::nullopt;
  out.resize(n);
  if (out.starts_with(LR"(\\?\UNC\)")) {
    out = L"\\\\" + out.substr(8);
  } else if (out.starts_with(LR"(\\?\)")) {
    out = out.substr(4);
  }
  return win::toUtf8(out);
}

}  // namespace

std::string resolvedPath(std::string_view cleaned) {
  // Walk up until a prefix exists; the elements left over are appended as written, since
  // what does not exist yet holds no links.
  std::string_view head = cleaned;
  while (true) {
    if (auto real = finalPath(std::string(head))) {
      std::string_view rest = cleaned.substr(head.size());
      while (rest.starts_with('\\')) rest.remove_prefix(1);
      return rest.empty() ? *real : childPath(*real, rest);
    }
    const size_t slash = head.rfind('\\');
    if (slash == std::string_view::npos || slash == 0) return std::string(cleaned);
    const size_t keep = slash == 2 && head[1] == ':' ? 3 : slash;  // "C:\" keeps its separator
    if (keep >= head.size()) return std::string(cleaned);          // not even the root opens
    head = head.substr(0, keep);
  }
}

}  // namespace velmorin::app
