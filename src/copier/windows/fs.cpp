#include "copier/fs.hpp"

#include <windows.h>

#include "base/windows/wide.hpp"
#include "copier/windows/win_file.hpp"
#include "copier/windows_names.hpp"

namespace velmorin::copier {
namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// The length of the part of path that names no folder to make: "C:\\" of a drive path,
// "\\\\server\\share\\" of a share (UNC) path; 0 for anything else.
size_t rootLength(std::string_view path) {
  // "C:\dir" gives 3, while the drive-relative "C:dir" gives 2 because no separator follows the
  // colon.
  if (path.size() >= 2 && path[1] == ':') return path.size() > 2 && isSeparator(path[2]) ? 3 : 2;
  if (path.size() < 2 || !isSeparator(path[0]) || !isSeparator(path[1])) return 0;
  // In "\\srv\share\dir" the separators at 5 and 11 are passed and the result is 12; without a
  // second one it is the whole length.
  size_t seps = 0, i = 2;
  for (; i < path.size() && seps < 2; ++i) {
    if (isSeparator(path[i])) ++seps;
  }
  return i;
}

// The details of what a link or junction at path stands for.
Result<FileInfo> lookThrough(const std::string& path, const std::wstring& wide) {
  // Opened without FILE_FLAG_OPEN_REPARSE_POINT, so the system follows the link; backup semantics
  // are needed for the open to succeed on a folder.
  winfs::Handle h(CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION info;
  if (!h.ok() || !GetFileInformationByHandle(h.get(), &info)) {
    return fail(pathError("stat", path, static_cast<int>(GetLastError())));
  }
  const bool dir = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  return FileInfo{
      static_cast<int64_t>((static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow),
      winfs::momentOf(info.ftLastWriteTime), dir, !dir};
}

}  // namespace

Error pathError(std::string_view op, std::string_view path, int err) {
  std::string what(op);
  what += ' ';
  what += path;
  Error e = win::winError(what, static_cast<DWORD>(err));
  if (err == ERROR_DISK_FULL || err == ERROR_HANDLE_DISK_FULL) {
    // The system's text is kept, but the error is now tied to errTargetFull, so it can be told
    // apart without parsing the message.
    return Error::sentinel(&errTargetFull(), e.message());
  }
  if (err == ERROR_TOO_MANY_OPEN_FILES || err == ERROR_NOT_ENOUGH_MEMORY ||
      err == ERROR_OUTOFMEMORY || err == ERROR_NO_SYSTEM_RESOURCES) {
    return Error::sentinel(&errTransient(), e.message());
  }
  return e;
}

Result<FileInfo> lookup(const std::string& path) {
  auto wide = winfs::widePath("stat", path);
  if (!wide) return fail(std::move(wide.error()));
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(wide->c_str(), GetFileExInfoStandard, &data)) {
    return fail(pathError("stat", path, static_cast<int>(GetLastError())));
  }
  // The attribute call describes the reparse point itself, so size, time and kind have to come
  // from an opened handle instead.
  if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return lookThrough(path, *wide);
  const bool dir = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  return FileInfo{
      static_cast<int64_t>((static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow),
      winfs::momentOf(data.ftLastWriteTime), dir, !dir};
}

Status makeDirs(const std::string& path) {
  auto wide = winfs::widePath("mkdir", path);
  if (!wide) return fail(std::move(wide.error()));
  // The folder itself is tried first, so parents are examined only when the system says the path
  // to it is missing.
  if (CreateDirectoryW(wide->c_str(), nullptr)) return {};
  DWORD err = GetLastError();
  if (err == ERROR_PATH_NOT_FOUND) {
    std::string_view p = path;
    while (p.size() > 1 && isSeparator(p.back())) p.remove_suffix(1);
    // For "C:\a" the separator at 2 lies inside the root length of 3, so no parent is made; for
    // "C:\a\b" the one at 4 yields the parent "C:\a".
    const size_t sep = p.find_last_of("\\/");
    // A drive's root or a share is there or not; nothing above it is made.
    if (sep != std::string_view::npos && sep > 0 && sep >= rootLength(p) &&
        !isSeparator(p[sep - 1])) {
      // A file where a parent folder belongs fails here, naming the folder asked for.
      const std::string parent(p.substr(0, sep));
      auto parentWide = win::toWidePath(parent);
      const DWORD attrs =
          parentWide ? GetFileAttributesW(parentWide->c_str()) : INVALID_FILE_ATTRIBUTES;
      if (attrs != INVALID_FILE_ATTRIBUTES && !(attrs & FILE_ATTRIBUTE_DIRECTORY)) {
        return fail(pathError("mkdir", path, ERROR_DIRECTORY));
      }
      if (auto st = makeDirs(parent); !st) return st;
      if (CreateDirectoryW(wide->c_str(), nullptr)) return {};
      // Taken afresh, so that a folder someone else made in the meantime reaches the check below
      // as already existing.
      err = GetLastError();
    }
  }
  // An existing folder counts as success. Access denied is included because the system can answer
  // that for a folder that is already there, such as a drive's root.
  if (err == ERROR_ALREADY_EXISTS || err == ERROR_ACCESS_DENIED) {
    // A folder, or a link or junction to one (GetFileAttributesW follows neither, and a
    // junction carries the folder attribute itself).
    const DWORD attrs = GetFileAttributesW(wide->c_str());
    if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY)) return {};
    // Something other than a folder has the name. If the attributes can't be read, the first code
    // is reported instead.
    if (attrs != INVALID_FILE_ATTRIBUTES) err = ERROR_DIRECTORY;
  }
  return fail(pathError("mkdir", path, static_cast<int>(err)));
}

bool hostHoldsName(std::string_view name) { return windowsHoldsName(name); }

std::string_view hostRefusedElement(std::string_view rel) {
  while (!rel.empty()) {
    const size_t slash = rel.find('/');
    std::string_view name = rel.substr(0, slash);
    if (!windowsHoldsName(name)) return name;
    if (slash == std::string_view::npos) break;
    rel.remove_prefix(slash + 1);
  }
  return {};
}

bool foldsCase(int, const std::string&) { return true; }

void flushVolumes(const std::vector<std::string>&) {}

// walkTo yields 0 rather than an open descriptor here, so there is nothing to duplicate, and
// releaseDir has nothing to close.
int holdDir(int dir) { return dir; }

void releaseDir(int) {}

}  // namespace velmorin::copier
