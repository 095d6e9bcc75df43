#pragma once
// The Windows side of a copy's temporary: made new (CREATE_NEW), marked with the temporary
// and hidden attributes until it is complete (file systems that keep only some attributes,
// FAT and Wine's among them, keep the hidden one), and opened without sharing anything, so no one
// else can open, rename or delete it while the copy holds it. Whoever meets one at the name deletes
// it only through an open of its own, which fails while the copy holds it.
#include <windows.h>

#include <string>

#include "copier/temp_file.hpp"

namespace velmorin::copier::winfs {

// The attributes that mark a copy's temporary while it is written; either one is the mark.
inline constexpr DWORD kTempMark = FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN;

// Creates tmp as a new temporary held by the caller (read, write, delete access). An unheld
// leftover there is deleted first. INVALID_HANDLE_VALUE with the last error set on failure:
// ERROR_SHARING_VIOLATION when another writer holds it, ERROR_FILE_EXISTS when the file
// there is not a leftover on that side.
HANDLE createHeldTemp(const std::wstring& tmp, TempSide side);

// Deletes the leftover at tmp when no one holds it: 0 when deleted or absent, else
// ERROR_SHARING_VIOLATION (held), ERROR_FILE_EXISTS (not a leftover on that side) or the
// system's code.
DWORD removeLeftoverAt(const std::wstring& tmp, TempSide side);

}  // namespace velmorin::copier::winfs
