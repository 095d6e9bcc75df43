/*
 * Maps a whole file read-only and lends its bytes to a callback, whose status becomes the result.
 * The bytes are valid only during that call, since the view is unmapped right after it.
 */
#include <windows.h>

#include "updater/file_view.hpp"
#include "updater/windows/file_error.hpp"

namespace velmorin::updater {

Status viewFile(const std::filesystem::path& file, const ViewFunc& use) {
  // Sharing for reading only: while this handle is open, nobody else can open the file for writing
  // or deleting.
  HANDLE handle = ::CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return fail(lastFileError("open", file));
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(handle, &size)) {
    auto e = lastFileError("stat", file);
    ::CloseHandle(handle);
    return fail(e);
  }
  // Windows refuses to map an empty file, so the callback gets an empty span instead.
  if (size.QuadPart == 0) {
    ::CloseHandle(handle);
    return use({});
  }
  HANDLE mapping = ::CreateFileMappingW(handle, nullptr, PAGE_READONLY, 0, 0, nullptr);
  if (mapping == nullptr) {
    auto e = lastFileError("map", file);
    ::CloseHandle(handle);
    return fail(e);
  }
  const void* view = ::MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
  if (view == nullptr) {
    auto e = lastFileError("map", file);
    ::CloseHandle(mapping);
    ::CloseHandle(handle);
    return fail(e);
  }
  Status result =
      use({static_cast<const unsigned char*>(view), static_cast<size_t>(size.QuadPart)});
  ::UnmapViewOfFile(view);
  ::CloseHandle(mapping);
  ::CloseHandle(handle);
  return result;
}

}  // namespace velmorin::updater
