// The App's path policy on Windows: the names its rules refuse, final paths through links and
// junctions. Compiled only for Windows.
#include <optional>

#include "app/paths.hpp"
#include "base/paths.hpp"
#include "base/windows/wide.hpp"

namespace velmorin::app {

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
      return rest.empty() ? *real : base::joinPath(*real, rest);
    }
    const size_t slash = head.rfind('\\');
    if (slash == std::string_view::npos || slash == 0) return std::string(cleaned);
    const size_t keep = slash == 2 && head[1] == ':' ? 3 : slash;  // "C:\" keeps its separator
    if (keep >= head.size()) return std::string(cleaned);          // not even the root opens
    head = head.substr(0, keep);
  }
}

}  // namespace velmorin::app
