#include "copier/scan.hpp"

#include <windows.h>

#include <algorithm>

#include "base/windows/wide.hpp"
#include "copier/fs.hpp"
#include "copier/scan_walk.hpp"
#include "copier/windows/win_file.hpp"

namespace velmorin::copier {
namespace {

struct Name {
  std::string name;  // UTF-8
  std::wstring wide;
  DWORD attrs;
  DWORD reparseTag;
  int64_t size;
  FILETIME modTime;
  bool operator<(const Name& o) const { return name < o.name; }  // byte order of the UTF-8
};

class Walker : public WalkState {
 public:
  using WalkState::WalkState;

  // Walks the folder at dir (wide, without a trailing separator unless it is a root),
  // whose relative path (with a trailing "/" below the root) is rel_.
  Status walk(std::wstring& dir) {
    auto names = list(dir);
    if (!names) return fail(std::move(names.error()));
    const size_t base = rel_.size();
    const size_t wideBase = dir.size();
    Status result;
    for (const Name& n : *names) {
      rel_.resize(base);
      rel_ += n.name;
      // Links and junctions are passed over, as symbolic links are on Linux.
      if (winfs::isLink(n.attrs, n.reparseTag)) continue;
      if (n.attrs & FILE_ATTRIBUTE_DIRECTORY) {
        out_.dirs.push_back(rel_);
        if (dir.back() != L'\\') dir += L'\\';
        dir += n.wide;
        rel_ += '/';
        result = walk(dir);
        dir.resize(wideBase);
        if (!result) break;
      } else if (!isTempName(n.name)) {
        if (Match(filter_, n.name)) {
          out_.entries.push_back(Entry{rel_, n.size, winfs::momentOf(n.modTime)});
        } else {
          ++out_.filteredOut;
        }
      }
    }
    rel_.resize(base);
    return result;
  }

  Error pathError(std::string_view op, DWORD err) const {
    return WalkState::pathError(op, static_cast<int>(err));
  }

 private:
  // The folder's names, sorted.
  Result<std::vector<Name>> list(const std::wstring& dir) {
    std::wstring pattern = dir;
    if (pattern.back() != L'\\') pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                                   nullptr, FIND_FIRST_EX_LARGE_FETCH);
    std::vector<Name> names;
    if (find == INVALID_HANDLE_VALUE) {
      const DWORD err = GetLastError();
      if (err == ERROR_FILE_NOT_FOUND) return names;  // an empty drive root: no "." either
      return fail(pathError("open", err));
    }
    DWORD err = ERROR_NO_MORE_FILES;
    while (true) {
      const wchar_t* s = data.cFileName;
      if (!(s[0] == L'.' && (s[1] == 0 || (s[1] == L'.' && s[2] == 0)))) {
        std::wstring wide(s);
        names.push_back(
            Name{winfs::nameToUtf8(wide), std::move(wide), data.dwFileAttributes, data.dwReserved0,
                 static_cast<int64_t>((static_cast<uint64_t>(data.nFileSizeHigh) << 32) |
                                      data.nFileSizeLow),
                 data.ftLastWriteTime});
      }
      if (!FindNextFileW(find, &data)) {
        err = GetLastError();
        break;
      }
    }
    FindClose(find);
    if (err != ERROR_NO_MORE_FILES) return fail(pathError("readdirent", err));
    std::sort(names.begin(), names.end());
    return names;
  }
};

}  // namespace

Status walkTree(FolderScan& scan, const ExtFilter* filter) {
  Walker walker(scan, filter);
  auto wide = win::toWidePath(scan.root);
  if (!wide) return fail(walker.pathError("open", ERROR_NO_UNICODE_TRANSLATION));
  // The root may be a link or junction: the user named it.
  const DWORD attrs = GetFileAttributesW(wide->c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES) return fail(walker.pathError("open", GetLastError()));
  if (!(attrs & FILE_ATTRIBUTE_DIRECTORY)) return fail(walker.pathError("open", ERROR_DIRECTORY));
  // "\\?\C:\dir\" and "\\?\C:\dir" name the same folder; the root of a drive keeps its "\".
  while (wide->size() > 7 && wide->back() == L'\\' && (*wide)[wide->size() - 2] != L':') {
    wide->pop_back();
  }
  return walker.walk(*wide);
}

}  // namespace velmorin::copier
