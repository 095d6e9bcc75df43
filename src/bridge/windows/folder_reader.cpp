#include "bridge/folder_reader.hpp"

#include <windows.h>

#include <string>

#include "base/windows/wide.hpp"

namespace velmorin::bridge {

namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }
bool isDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// "/" or "\": the root above the drives, which has the drives ("C:", …) as its folders.
bool isDrivesRoot(std::string_view path) { return path.size() == 1 && isSeparator(path[0]); }

// "C:" alone names the current folder of drive C; a picker that climbed to it means the
// drive's root.
std::string folderPath(std::string_view path) {
  std::string p(path);
  if (p.size() == 2 && p[1] == ':') p += '\\';
  return p;
}

Status listDrives(FolderListing& out) {
  const DWORD mask = GetLogicalDrives();
  if (mask == 0) return fail(win::winError("list folder", GetLastError()));
  for (int i = 0; i < 26; ++i) {
    if (mask & (1u << i)) out.dirs.push_back(std::string(1, char('A' + i)) + ":");
  }
  return {};
}

enum class Kind { Folder, File, Other };

// A link (a reparse point) counts as what it points to; one that leads nowhere, or to
// something that is neither a folder nor a file, is left out.
Kind kindThroughLink(const std::wstring& full) {
  HANDLE h = CreateFileW(full.c_str(), FILE_READ_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return Kind::Other;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = GetFileInformationByHandle(h, &info) != 0;
  const DWORD type = GetFileType(h);
  CloseHandle(h);
  if (!known) return Kind::Other;
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return Kind::Folder;
  return type == FILE_TYPE_DISK ? Kind::File : Kind::Other;
}

Kind kindOf(const WIN32_FIND_DATAW& found, const std::wstring& folder) {
  if (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    return kindThroughLink(folder + L"\\" + found.cFileName);
  }
  if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return Kind::Folder;
  if (found.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) return Kind::Other;
  return Kind::File;
}

}  // namespace

bool isAbsoluteFolderPath(std::string_view path) {
  if (isDrivesRoot(path)) return true;
  if (path.size() >= 2 && isDriveLetter(path[0]) && path[1] == ':') {
    return path.size() == 2 || isSeparator(path[2]);
  }
  // A share: \\server\share\…
  return path.size() > 2 && isSeparator(path[0]) && isSeparator(path[1]);
}

Status readFolder(std::string_view path, FolderListing& out) {
  if (isDrivesRoot(path)) return listDrives(out);
  auto wide = win::toWidePath(folderPath(path));
  if (!wide) return fail(Error::wrap("list folder: ", wide.error()));
  std::wstring folder = *wide;
  while (!folder.empty() && folder.back() == L'\\') folder.pop_back();
  WIN32_FIND_DATAW found{};
  HANDLE h = FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &found,
                              FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (h == INVALID_HANDLE_VALUE) return fail(win::winError("list folder", GetLastError()));
  DWORD err = 0;
  for (;;) {
    const std::wstring_view name = found.cFileName;
    if (name != L"." && name != L"..") {
      switch (kindOf(found, folder)) {
        case Kind::Folder:
          out.dirs.push_back(win::toUtf8(name));
          break;
        case Kind::File:
          out.files.push_back(win::toUtf8(name));
          break;
        case Kind::Other:
          break;
      }
    }
    if (!FindNextFileW(h, &found)) {
      err = GetLastError();
      break;
    }
  }
  FindClose(h);
  if (err != ERROR_NO_MORE_FILES) return fail(win::winError("list folder", err));
  return {};
}

}  // namespace velmorin::bridge
