/*
 * Creates the held temporaries that copies write into and deletes leftover ones, singly or through
 * a folder tree. Every deletion, including the one createHeldTemp makes to free a taken name, goes
 * through removeLeftoverAt, which checks the attributes and deletes on one handle, so both steps
 * concern the same file. Inside winfs a failure is a system code; outside it becomes false or is
 * left out of the count.
 */
#include <windows.h>

#include <string>
#include <vector>

#include "base/windows/wide.hpp"
#include "copier/fs.hpp"
#include "copier/windows/held_temp.hpp"
#include "copier/windows/win_file.hpp"

namespace velmorin::copier {
namespace winfs {

DWORD removeLeftoverAt(const std::wstring& tmp, TempSide side) {
  // A link is deleted itself, never what it points to.
  Handle h(CreateFileW(tmp.c_str(), DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
                       nullptr));
  if (!h.ok()) {
    const DWORD err = GetLastError();
    return err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND ? 0 : err;
  }
  FILE_BASIC_INFO info{};
  if (!GetFileInformationByHandleEx(h.get(), FileBasicInfo, &info, sizeof info)) {
    return GetLastError();
  }
  if (info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) return ERROR_FILE_EXISTS;
  // Only the source side demands a mark. On the target side any file at tmp is deleted, so the
  // caller must pass a temporary's name.
  if (side == TempSide::source && !(info.FileAttributes & kTempMark)) return ERROR_FILE_EXISTS;
  if (info.FileAttributes & FILE_ATTRIBUTE_READONLY) {
    info.FileAttributes &= ~FILE_ATTRIBUTE_READONLY;
    // Zero here would mean "leave the attributes alone", so a file whose only attribute was
    // read-only gets NORMAL instead.
    if (info.FileAttributes == 0) info.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    SetFileInformationByHandle(h.get(), FileBasicInfo, &info, sizeof info);
  }
  // The name is freed when the last handle closes; h closes on return, before createHeldTemp tries
  // CREATE_NEW again.
  FILE_DISPOSITION_INFO gone{TRUE};
  if (!SetFileInformationByHandle(h.get(), FileDispositionInfo, &gone, sizeof gone)) {
    return GetLastError();
  }
  return 0;
}

HANDLE createHeldTemp(const std::wstring& tmp, TempSide side) {
  constexpr DWORD kAccess = GENERIC_READ | GENERIC_WRITE | DELETE;
  constexpr DWORD kFlags = kTempMark | FILE_FLAG_SEQUENTIAL_SCAN;
  // At most two tries: the first may find the name taken and clear it, the second finding it taken
  // again gives up.
  for (int attempt = 0; attempt < 2; ++attempt) {
    HANDLE h = CreateFileW(tmp.c_str(), kAccess, 0, nullptr, CREATE_NEW, kFlags, nullptr);
    if (h != INVALID_HANDLE_VALUE) return h;
    if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) {
      return INVALID_HANDLE_VALUE;
    }
    if (attempt > 0) break;
    if (const DWORD err = removeLeftoverAt(tmp, side); err != 0) {
      SetLastError(err);
      return INVALID_HANDLE_VALUE;
    }
  }
  // Deleted and made again by someone else in between: theirs now.
  SetLastError(ERROR_SHARING_VIOLATION);
  return INVALID_HANDLE_VALUE;
}

}  // namespace winfs

bool removeLeftover(const std::string& path, TempSide side) {
  auto wide = win::toWidePath(path);
  return wide && winfs::removeLeftoverAt(*wide, side) == 0;
}

namespace {

size_t removeBelow(const std::wstring& dir, TempSide side) {
  WIN32_FIND_DATAW data;
  const std::wstring pattern = dir + L"\\*";
  HANDLE find = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                                 nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (find == INVALID_HANDLE_VALUE) return 0;
  size_t removed = 0;
  std::vector<std::wstring> folders;
  do {
    const std::wstring name = data.cFileName;
    if (name == L"." || name == L"..") continue;
    const bool link = winfs::isLink(data.dwFileAttributes, data.dwReserved0);
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !link) {
      folders.push_back(dir + L"\\" + name);
    } else if (isTempName(winfs::nameToUtf8(name))) {
      // A file that vanished since the listing also answers 0 and is counted.
      if (winfs::removeLeftoverAt(dir + L"\\" + name, side) == 0) ++removed;
    }
  } while (FindNextFileW(find, &data));
  FindClose(find);
  // Subfolders wait until the find handle is closed, so one is open at a time however deep the
  // tree. Links were not collected, which keeps the walk below its root.
  for (const auto& f : folders) removed += removeBelow(f, side);
  return removed;
}

}  // namespace

size_t removeLeftoversBelow(const std::string& root, TempSide side) {
  auto wide = win::toWidePath(root);
  if (!wide) return 0;
  while (!wide->empty() && (wide->back() == L'\\' || wide->back() == L'/')) wide->pop_back();
  return removeBelow(*wide, side);
}

}  // namespace velmorin::copier
